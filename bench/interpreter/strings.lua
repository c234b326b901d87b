local parts = {}
for i = 1, 100000 do parts[#parts + 1] = "x" end
print(#table.concat(parts))
