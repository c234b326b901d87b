def orbit(steps):
    x, y, vx, vy = 1.0, 0.0, 0.0, 1.0
    for i in range(1, steps + 1):
        r = x * x + y * y
        vx = vx - x / (r * 100.0)
        vy = vy - y / (r * 100.0)
        x = x + vx * 0.01
        y = y + vy * 0.01
    return x + y
print("%.6f" % orbit(2000000))
