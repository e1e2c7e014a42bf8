#!/usr/bin/env python3
# Writes two-levels.json: a scripted player for headless runs on the default device (1080 x 1920).
# In rounds of four seconds the finger sweeps the gun across the boss and back, then taps the
# launch button and the end screen's "Next" button (a tap there during play only aims).
import json
import pathlib

WIDTH, HEIGHT = 1080, 1920
LAUNCH = (WIDTH / 2 + 260, 330)     # the launch button, anchored at the bottom
NEXT = (WIDTH / 2, HEIGHT / 2 - 260)  # "Next" on the end panel, below the screen's centre
SWEEP_Y = HEIGHT / 2 + 100
SWEEP_FROM, SWEEP_TO = 240, 840
ROUND, ROUNDS = 240, 80


def main():
    events = []
    for r in range(ROUNDS):
        f = r * ROUND
        events.append({"frame": f, "type": "fingerDown", "x": SWEEP_FROM, "y": SWEEP_Y})
        for step in range(1, 51):
            t = step / 50
            x = SWEEP_FROM + (SWEEP_TO - SWEEP_FROM) * (t * 2 if t <= 0.5 else 2 - t * 2)
            events.append({"frame": f + 4 * step, "type": "fingerMove", "x": round(x), "y": SWEEP_Y})
        events.append({"frame": f + 204, "type": "fingerUp", "x": SWEEP_FROM, "y": SWEEP_Y})
        for at, (x, y) in ((210, LAUNCH), (225, NEXT)):
            events.append({"frame": f + at, "type": "fingerDown", "x": x, "y": y})
            events.append({"frame": f + at + 1, "type": "fingerUp", "x": x, "y": y})
    out = pathlib.Path(__file__).with_name("two-levels.json")
    out.write_text(json.dumps({"events": events}, separators=(",", ":")) + "\n")


if __name__ == "__main__":
    main()
