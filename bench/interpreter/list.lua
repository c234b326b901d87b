local values = {}
for i = 1, 1000000 do values[#values + 1] = i end
local total = 0
for _, v in ipairs(values) do total = total + v end
print(total)
