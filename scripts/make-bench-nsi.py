#!/usr/bin/env python3
"""The NSIS script of a benchmark tree, for Debian's makensis with its zlib compressor:
HERE/bench.nsi installs HERE/product silently into C:\\BenchNsis and makes a shortcut to
PROGRAM in C:\\BenchDesktop. With --window, HERE/bench-window.nsi beside it does the same
showing its window: only the install-files page, its details list shown, closing itself when
the files are in.
  make-bench-nsi.py HERE PROGRAM [--window]"""
import os
import sys

here, program = sys.argv[1], sys.argv[2]
product = os.path.join(here, "product")
lines = ["Target amd64-unicode", 'Name "Bench"', 'OutFile "BenchNsis.exe"', "SetCompressor zlib", 'InstallDir "C:\\BenchNsis"',
         "RequestExecutionLevel user", "SilentInstall silent", "Section"]
for folder, subfolders, names in sorted(os.walk(product)):
    subfolders.sort()
    relative = os.path.relpath(folder, product)
    lines.append('  SetOutPath "$INSTDIR' + ("" if relative == "." else "\\" + relative.replace("/", "\\")) + '"')
    lines += [f'  File "{os.path.join(folder, name)}"' for name in sorted(names)]
lines += [f'  CreateShortCut "C:\\BenchDesktop\\BenchNsis.lnk" "$INSTDIR\\{program}"', "SectionEnd"]
open(os.path.join(here, "bench.nsi"), "w").write("\n".join(lines) + "\n")
if "--window" in sys.argv[3:]:
    shown = [l for l in lines if l != "SilentInstall silent"]
    shown = [l.replace('OutFile "BenchNsis.exe"', 'OutFile "BenchNsisWindow.exe"') for l in shown]
    shown[shown.index("Section"):shown.index("Section")] = ["ShowInstDetails show", "AutoCloseWindow true", "Page instfiles"]
    open(os.path.join(here, "bench-window.nsi"), "w").write("\n".join(shown) + "\n")
