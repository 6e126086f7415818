#!/usr/bin/python3
"""Puts a report.py table into tools/ampforge/README.md between its forge report markers.
Usage: readme_table.py REPORT_MD"""

import os
import sys

p = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "README.md")
s = open(p).read()
a, b = "<!-- forge report -->\n", "<!-- end of forge report -->\n"
s = s[:s.index(a) + len(a)] + open(sys.argv[1]).read() + s[s.index(b):]
open(p, "w").write(s)
