#!/usr/bin/env bash
# Installs the Debian packages DM needs that this machine lacks: to build and
# run it (no argument), to run its tests ("test") or its benchmarks
# ("bench"). As root it calls apt-get directly, as a user through sudo; when
# nothing is missing it does nothing and needs neither.
set -euo pipefail
pkgs=(g++ cmake libncurses-dev libgtest-dev)
case "${1:-}" in
  "") ;;
  test) pkgs+=(tmux ncurses-term procps python3 librsvg2-bin libxml2-utils ninja-build pkg-config) ;;
  bench)
    pkgs+=(nano)
    # The demac benchmark replays its keys in vim as well; any vim will do.
    command -v vim >/dev/null || command -v vim.tiny >/dev/null || pkgs+=(vim-tiny) ;;
  *) echo "usage: tools/deps.sh [test|bench]" >&2; exit 2 ;;
esac
need=()
for p in "${pkgs[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
[ ${#need[@]} -eq 0 ] && exit 0
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Missing packages: ${need[*]}; install them as root." >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq "${need[@]}"
