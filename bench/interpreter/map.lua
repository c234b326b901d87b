local values = {}
for i = 1, 200000 do values["k" .. i] = i end
local total = 0
for i = 1, 200000 do total = total + values["k" .. i] end
for _, v in pairs(values) do total = total + v end
print(total)
