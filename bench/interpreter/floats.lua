local function orbit(steps)
  local x, y, vx, vy = 1.0, 0.0, 0.0, 1.0
  for i = 1, steps do
    local r = x * x + y * y
    vx = vx - x / (r * 100.0)
    vy = vy - y / (r * 100.0)
    x = x + vx * 0.01
    y = y + vy * 0.01
  end
  return x + y
end
print(string.format("%.6f", orbit(2000000)))
