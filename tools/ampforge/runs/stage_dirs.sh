# Sourced by the passes' run.sh: RUN/a and RUN/b with their work and out folders, every capture
# linked into each work folder (hard links where the file system allows), and install.sh's layout
# (RUN/p1 the first stage, RUN/p2 the second: `install.sh RUN 2`).
#   make_stage_dirs CAPTURES RUN
make_stage_dirs() {
  local captures=$1 run=$2 s f
  for s in a b; do
    mkdir -p "$run/$s/work" "$run/$s/out"
    for f in "$captures"/*.f32 "$captures/tones.txt"; do
      case $f in *-model.f32) continue ;; esac
      [ -e "$run/$s/work/$(basename "$f")" ] || ln "$f" "$run/$s/work/" 2>/dev/null || ln -s "$f" "$run/$s/work/"
    done
  done
  ln -sfn a "$run/p1"
  ln -sfn b "$run/p2"
}
