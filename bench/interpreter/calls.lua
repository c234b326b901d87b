local function mix(a, b, c) return (a + b * 3 + c) % 1000003 end
local function run(n)
  local total = 0
  for i = 1, n do total = mix(total, i, 7) end
  return total
end
print(run(3000000))
