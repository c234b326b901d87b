values = {}
for i in range(1, 200001):
    values["k" + str(i)] = i
total = 0
for i in range(1, 200001):
    total = total + values["k" + str(i)]
for v in values.values():
    total = total + v
print(total)
