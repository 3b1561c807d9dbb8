#!/usr/bin/python3
# The live data exchange (request 09 84 00 00 0F 9C, 40 bytes back: the echo
# and the 34-byte reply) as a plain pyserial script would do it, against the
# simulated block on a pseudo-terminal: drop stale input, write the request,
# read 40 bytes. Prints the exchange times and the processor time of this
# process per exchange (the interpreter's start-up not included).
#
#   /usr/bin/python3 pyserial_exchange.py PORT [EXCHANGES] [--report]
import statistics
import sys
import time

import serial

REQUEST = bytes([0x09, 0x84, 0x00, 0x00, 0x0F, 0x9C])
LINE_BYTES = 40
WARM_UP = 10
TIMEOUT_S = 0.1


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * (len(ordered) - 1) + 0.5))]


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    port = args[0]
    count = int(args[1]) if len(args) > 1 else 300
    line = serial.Serial(port, 38400, bytesize=8, parity="N", stopbits=1, timeout=TIMEOUT_S)

    def exchange():
        line.reset_input_buffer()
        line.write(REQUEST)
        return len(line.read(LINE_BYTES)) == LINE_BYTES

    for _ in range(WARM_UP):
        exchange()
    times = []
    failed = 0
    cpu0 = time.process_time()
    for _ in range(count):
        t0 = time.monotonic()
        if not exchange():
            failed += 1
        times.append((time.monotonic() - t0) * 1000.0)
    cpu_ms = (time.process_time() - cpu0) * 1000.0 / count
    line.close()
    median = statistics.median(times)
    p99 = percentile(times, 0.99)
    print("pyserial %s: %d exchanges, median %.2f ms, p99 %.2f ms, processor %.3f ms per "
          "exchange, failed %d" % (serial.VERSION, count, median, p99, cpu_ms, failed))
    if "--report" in sys.argv:
        print("REPORT py_median_ms=%.4f py_p99_ms=%.4f py_cpu_ms=%.4f py_failed=%d"
              % (median, p99, cpu_ms, failed))


if __name__ == "__main__":
    main()
