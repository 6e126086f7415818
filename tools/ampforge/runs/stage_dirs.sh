# Sourced by the passes' scripts: a stage's work and out folders with every capture linked into the work
# folder (hard links where the file system allows), and install.sh's layout.
#   link_stage CAPTURES RUN STAGE...   RUN/<stage>/{work,out} for each stage
#   make_stage_dirs CAPTURES RUN       RUN/a and RUN/b, RUN/p1 the first stage, RUN/p2 the second
#                                      (`install.sh RUN 2`)
#   link_model, keep_installed, layout, train_stage, nudge_stage, from, stages   below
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

# install.sh's layout for one model: LAYOUT/out/<model>.nam and its figures in LAYOUT/work linked to a
# stage's files.
#   link_model STAGE_DIR LAYOUT MODEL
link_model() {
  local from to=$2 m=$3 k
  from=$(realpath "$1")
  mkdir -p "$to/out" "$to/work"
  ln -sfn "$from/out/$m.nam" "$to/out/$m.nam"
  for k in report.json reference-model.f32 check-model.f32; do ln -sfn "$from/work/$m.$k" "$to/work/$m.$k"; done
}

# install.sh's layout for a model that keeps its installed file: the file copied in, its figures linked
# from an earlier layout.
#   keep_installed FIGURES_LAYOUT LAYOUT MODEL
keep_installed() {
  local legacy
  legacy=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../../resources/assets/main/legacy")
  link_model "$1" "$2" "$3"
  rm "$2/out/$3.nam"
  cp "$legacy/$3.nam" "$2/out/"
}

# An install layout (`install.sh LAYOUT 2`): every installed file with its figures from FIGURES (an earlier
# layout's p2, whose p1 it shares), then the named models from their stages in RUN.
#   layout LAYOUT FIGURES [STAGE MODEL]...   (needs run set)
layout() {
  local to=$1 figures=$2 v p
  shift 2
  rm -rf "$to" && mkdir -p "$to"
  ln -sfn "$(realpath "$figures/../p1")" "$to/p1"
  for v in amp bamp ampb bampb; do for p in 1 2 3 4 5 6 7 8 9; do
    keep_installed "$figures" "$to/p2" "${v}0$p"
  done; done
  while [ $# -gt 0 ]; do link_model "$run/$1" "$to/p2" "$2"; shift 2; done
}

make_stage_dirs() {
  link_stage "$1" "$2" a b
  ln -sfn a "$2/p1"
  ln -sfn b "$2/p2"
}

# One model's training in a stage, one thread at nice 19, going on where a stopped run left it; the log in
# RUN/<stage>/<model>.out. Needs run, train (train.py) and KORVEX_AMPFORGE exported, and export -f.
#   train_stage STAGE MODEL TRAIN_ARGS...
train_stage() {
  local stage=$1 model=$2
  shift 2
  OMP_NUM_THREADS=1 nice -n 19 /usr/bin/python3 "$train" "$run/$stage/work" "$run/$stage/out" --models "$model" \
    --threads 1 --ampforge "$KORVEX_AMPFORGE" --resume "$@" >> "$run/$stage/$model.out" 2>&1
}

# kink_nudge.py's file for a model in RUN/STAGE/in, measured into RUN/STAGE as a stage; the nudge log in
# RUN/STAGE/<model>.nudge.log. Needs run, train, captures (the captures folder) and KORVEX_AMPFORGE
# exported, and export -f link_stage train_stage.
#   nudge_stage STAGE MODEL IN.nam ESR_MAX [KINK_NUDGE_ARGS...]
nudge_stage() {
  local s=$1 m=$2 in=$3 e=$4
  shift 4
  link_stage "$captures" "$run" "$s"
  mkdir -p "$run/$s/in"
  OMP_NUM_THREADS=1 /usr/bin/python3 "$(dirname "$train")/kink_nudge.py" "$run/$s/work" "$m" "$in" \
    "$run/$s/in/$m.nam" --ampforge "$KORVEX_AMPFORGE" --esr-max "$e" "$@" > "$run/$s/$m.nudge.log" 2>&1
  train_stage "$s" "$m" --init-own "$run/$s/in" --steps 1 --lr 1e-9
}

# A folder holding one stage's file for a model from a pass's state (needs run set); prints the folder.
#   from PASS_DIR STAGE MODEL
from() { mkdir -p "$run/from/$2"; ln -sfn "$1/$2/out/$3.nam" "$run/from/$2/$3.nam"; echo "$run/from/$2"; }

# Runs the named stages (the script's own `stage` function, exported), workers at a time.
#   stages MODEL-STAGE...   (needs workers set)
stages() { printf "%s\n" "$@" | xargs -P "$workers" -I{} bash -c 'stage {}'; }
