values = []
for i in range(1, 1000001):
    values.append(i)
total = 0
for v in values:
    total = total + v
print(total)
