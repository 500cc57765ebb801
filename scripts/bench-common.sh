# What the benchmark scripts share; each sources this file (it is not run on its own).

# A Linux path as Wine's drive Z: names it.
winpath() { echo "Z:${1//\//\\}"; }

# The manifest FOLDER/bench.manifest of the product in FOLDER/product, whose shortcut starts
# PROGRAM.
bench_manifest() {   # FOLDER PROGRAM
  printf 'ship = Bench\nfolder = C:\\Bench\nprogram = %s\nshortcut = Bench\npacing = 0\nsource = product\n' \
    "$2" >"$1/bench.manifest"
}

# The program of a tree that scripts/make-bench-tree.py makes of KIND (mixed or text).
bench_program() {   # KIND
  if [ "$1" = text ]; then echo 'bin\Bench.exe'; else echo 'dir00\sub0\file00000.bin'; fi
}

# Runs a Linux command and prints "seconds=S peak_mib=M" (GNU time: its peak resident memory);
# the command's own output goes to LOG. Fails when the command does.
measure_linux() {   # LOG COMMAND...
  local log=$1
  shift
  /usr/bin/time -f 'seconds=%e peak_kib=%M' -o "$log.time" "$@" >"$log" 2>&1 || return 1
  awk -F'[= ]' '{ printf "seconds=%s peak_mib=%.1f\n", $2, $4 / 1024 }' "$log.time"
}

# A throwaway code-signing certificate, made afresh in FOLDER: bench.pfx, whose password is in
# password.txt.
make_bench_certificate() {   # FOLDER
  rm -rf "$1" && mkdir -p "$1"
  echo "throwaway password" >"$1/password.txt"
  (cd "$1" &&
    openssl req -x509 -newkey rsa:2048 -nodes -keyout bench.key -days 2 -subj /CN=Bench\ Vendor \
      -addext extendedKeyUsage=codeSigning -out bench.pem 2>/dev/null &&
    openssl pkcs12 -export -inkey bench.key -in bench.pem -out bench.pfx -passout file:password.txt)
}

# A product of GIB files of 1 GiB in FOLDER (part0.bin, ...), each a random MiB repeated with
# a counter in it: written in seconds, compressible like noise.
make_huge_product() {   # FOLDER GIB
  python3 - "$1" "$2" <<'PY'
import os, struct, sys
folder, gib = sys.argv[1], int(sys.argv[2])
base = bytearray(os.urandom(1 << 20))
for f in range(gib):
    with open(os.path.join(folder, f"part{f}.bin"), "wb") as out:
        for block in range(1024):
            base[:8] = struct.pack("<Q", f * 1024 + block)
            out.write(base)
PY
}
