def mix(a, b, c):
    return (a + b * 3 + c) % 1000003
def run(n):
    total = 0
    for i in range(1, n + 1):
        total = mix(total, i, 7)
    return total
print(run(3000000))
