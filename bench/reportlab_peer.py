#!/usr/bin/python3
"""The drawing peer: the same page primitives (a dump of bench_report_day --dump) drawn by a plain loop on
ReportLab's canvas, with the same TrueType fonts embedded. Prints the time to write the PDF, its pages per
second, its size and the peak memory of the process.

    reportlab_peer.py DUMP OUT.pdf
"""
import os
import resource
import sys
import time

from reportlab.lib.colors import HexColor
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

MM = 72.0 / 25.4
PAGE_W, PAGE_H = 297 * MM, 210 * MM
FONTS = "/usr/share/fonts/truetype/liberation/LiberationSans-%s.ttf"
STYLES = {0: ("Sans", "Regular"), 1: ("Sans-Bold", "Bold"), 2: ("Sans-Italic", "Italic"),
          3: ("Sans-BoldItalic", "BoldItalic")}


def main(dump, out):
    for name, style in STYLES.values():
        pdfmetrics.registerFont(TTFont(name, FONTS % style))
    with open(dump, encoding="utf-8") as f:
        lines = f.read().splitlines()
    start = time.perf_counter()
    c = canvas.Canvas(out, pagesize=(PAGE_W, PAGE_H), pageCompression=1)
    pages = 0
    for line in lines:
        f = line.split("\t")
        kind = f[0]
        if kind == "P":
            if pages:
                c.showPage()
            pages += 1
            continue
        if kind == "T":
            left, top, width, height, size = (float(v) for v in f[1:6])
            style, align, colour, text = int(f[6]), int(f[7]), f[8], f[9]
            c.setFont(STYLES[style][0], size)
            c.setFillColor(HexColor(colour))
            y = PAGE_H - (top * MM + size)
            if align == 0:
                c.drawString(left * MM, y, text)
            elif align == 1:
                c.drawCentredString((left + width / 2) * MM, y, text)
            else:
                c.drawRightString((left + width) * MM, y, text)
        elif kind == "L":
            x1, y1, x2, y2 = (float(v) * MM for v in f[1:5])
            c.setLineWidth(0.75)
            c.line(x1, PAGE_H - y1, x2, PAGE_H - y2)
        elif kind == "B":
            left, top, width, height = (float(v) * MM for v in f[1:5])
            c.setFillColor(HexColor("#e6e6e6"))
            c.rect(left, PAGE_H - top - height, width, height, stroke=0, fill=1)
    c.save()
    seconds = time.perf_counter() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
    print("reportlab: pages=%d pdf=%.3f s %.1f pages/s pdf_size=%.0f KiB peak_rss=%.1f MiB"
          % (pages, seconds, pages / seconds, os.path.getsize(out) / 1024.0, peak))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
