#!/usr/bin/env python3
"""The status page under load while audio plays: a headless station takes a
recording over UDP in real time while 20 clients poll the API. Prints the
requests answered, their latency, the audio datagrams dropped, the receive
FIFO's largest backlog and the messages decoded against those sent.

  bench/web_load.py BUILD_DIR [SECONDS] [CLIENTS]
"""
import json, os, socket, subprocess, sys, tempfile, threading, time, urllib.request

build = sys.argv[1] if len(sys.argv) > 1 else "build"
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60
clients = int(sys.argv[3]) if len(sys.argv) > 3 else 20
work = tempfile.mkdtemp(prefix="veltrin-webload-")
wav = os.path.join(work, "rec.wav")
subprocess.run([f"{build}/bin/veltrin-gen", "-o", wav, "--quiet", "--trail", "1", "--type", "text", "--speed", "32",
                "--from", "101", "--to", "7", "--text", "Load test", "--message", "--type", "gps", "--speed", "32",
                "--from", "102", "--lat", "55.75", "--lon", "37.62", "--gps-time", "2026-03-01T09:59:00Z"], check=True)
pcm = open(wav, "rb").read()[44:] + bytes(48000 * 2 * 2)  # 2 s of silence between the plays

def free_port(kind):
    s = socket.socket(socket.AF_INET, kind); s.bind(("127.0.0.1", 0)); p = s.getsockname()[1]; s.close(); return p

udp, http = free_port(socket.SOCK_DGRAM), free_port(socket.SOCK_STREAM)
os.makedirs(os.path.join(work, "work"))
station = subprocess.Popen([f"{build}/bin/veltrin", "--headless", "--workdir", os.path.join(work, "work"),
                            "--audio", f"udp:{udp}", "--http", str(http)],
                           stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "err.txt"), "w"))
base = f"http://127.0.0.1:{http}"
for _ in range(200):
    try:
        urllib.request.urlopen(base + "/api/status", timeout=1).read(); break
    except OSError:
        time.sleep(0.1)

stop = threading.Event()
plays = [0]
def play():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    start, n = time.monotonic(), 0
    while not stop.is_set():
        for at in range(0, len(pcm), 1920):  # 20 ms datagrams, in real time
            s.sendto(pcm[at:at + 1920], ("127.0.0.1", udp)); n += 1
            delay = start + n * 0.02 - time.monotonic()
            if delay > 0: time.sleep(delay)
            if stop.is_set(): break
        else:
            plays[0] += 1

latencies, failures, lock = [], [0], threading.Lock()
paths = ["/api/status", "/api/messages?since=0", "/api/positions", "/metrics", "/api/waterfall.png", "/"]
def poll(k):
    i = k
    while not stop.is_set():
        t = time.monotonic()
        try:
            urllib.request.urlopen(base + paths[i % len(paths)], timeout=10).read()
            with lock: latencies.append(time.monotonic() - t)
        except OSError:
            with lock: failures[0] += 1
        i += 1
        time.sleep(0.1)

backlog = [0]
def watch():
    while not stop.is_set():
        try:
            s = json.load(urllib.request.urlopen(base + "/api/status", timeout=5))
            backlog[0] = max(backlog[0], s["audio"]["backlog"])
        except OSError:
            pass
        time.sleep(0.2)

threads = [threading.Thread(target=play), threading.Thread(target=watch)] + \
          [threading.Thread(target=poll, args=(k,)) for k in range(clients)]
for t in threads: t.start()
time.sleep(seconds)
stop.set()
for t in threads: t.join()
time.sleep(3)
status = json.load(urllib.request.urlopen(base + "/api/status", timeout=5))
messages = json.load(urllib.request.urlopen(base + "/api/messages", timeout=5))["messages"]
station.terminate(); station.wait(30)
latencies.sort()
q = lambda f: latencies[min(len(latencies) - 1, int(f * len(latencies)))] * 1000 if latencies else 0
print(f"clients {clients}, {seconds:.0f} s: {len(latencies)} requests answered ({len(latencies)/seconds:.0f}/s), "
      f"{failures[0]} failed; latency p50 {q(0.5):.1f} ms, p99 {q(0.99):.1f} ms, max {q(1.0):.1f} ms")
print(f"audio: {status['audio']['seconds']:.0f} s taken, datagrams dropped {status['audio']['drops']}, "
      f"largest FIFO backlog {backlog[0]} buffers")
print(f"messages: {len(messages)} decoded, {2 * plays[0]} sent in full plays, "
      f"{sum(1 for m in messages if m['crcOk'])} with a good CRC")
