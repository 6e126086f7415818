# Sourced by the passes' scripts: a stage's work and out folders with every capture linked into the work
# folder (hard links where the file system allows), and install.sh's layout.
#   link_stage CAPTURES RUN STAGE...   RUN/<stage>/{work,out} for each stage
#   make_stage_dirs CAPTURES RUN       RUN/a and RUN/b, RUN/p1 the first stage, RUN/p2 the second
#                                      (`install.sh RUN 2`)
link_stage() {
  local captures=$1 run=$2 s f
  shift 2
  for s in "$@"; do
    mkdir -p "$run/$s/work" "$run/$s/out"
    for f in "$captures"/*.f32 "$captures/tones.txt"; do
      case $f in *-model.f32) continue ;; esac
      [ -e "$run/$s/work/$(basename "$f")" ] || ln "$f" "$run/$s/work/" 2>/dev/null || ln -s "$f" "$run/$s/work/"
    done
  done
}

make_stage_dirs() {
  link_stage "$1" "$2" a b
  ln -sfn a "$2/p1"
  ln -sfn b "$2/p2"
}
