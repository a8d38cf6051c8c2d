#!/bin/sh
# scripts/run (copied from SOURCE_ROOT beside a setup that does nothing) shows the steps of its
# build and then starts the program asked for: a cmake on PATH stands for the build.
set -e
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/tree/scripts" "$tmp/bin"
cp "$1/scripts/run" "$tmp/tree/scripts/run"
printf '#!/bin/sh\n' > "$tmp/tree/scripts/setup"
cat > "$tmp/bin/cmake" <<'END'
#!/bin/sh
[ "$1" = --build ] || exit 0
echo "[1/2] Building CXX object tavrek/CMakeFiles/tavrek.dir/main.cpp.o"
mkdir -p build/suite/vurnel/bin
printf '#!/bin/sh\necho "korvup started with $*"\n' > build/suite/vurnel/bin/korvup
chmod +x build/suite/vurnel/bin/korvup
echo "[2/2] Linking CXX executable suite/vurnel/bin/korvup"
END
chmod +x "$tmp/tree/scripts/run" "$tmp/tree/scripts/setup" "$tmp/bin/cmake"
out=$(PATH="$tmp/bin:$PATH" "$tmp/tree/scripts/run" korvup water 2>&1)
printf '%s\n' "$out"
printf '%s\n' "$out" | grep -q '^\[1/2\] Building CXX' || { echo "FAIL: the build's steps are not shown"; exit 1; }
printf '%s\n' "$out" | grep -q '^korvup started with water$' || { echo "FAIL: the program did not start"; exit 1; }
