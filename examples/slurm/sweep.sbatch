#!/bin/bash
# A cohosweep run split over a Slurm job array: one part of the scenarios
# per task, then one job, started when every task has ended well, that
# joins the parts' summaries (and drawn scenarios) in part order.
#
# Submit it from a folder every node can read and write:
#     sbatch examples/slurm/sweep.sbatch
# The number of parts is the number of tasks in --array (1-16 below); name
# your own tables and design in SWEEP.
#
#SBATCH --job-name=cohosweep
#SBATCH --array=1-16
#SBATCH --cpus-per-task=4
#SBATCH --mem=4G
#SBATCH --time=02:00:00
#SBATCH --output=cohosweep-%A_%a.log
set -eu
SWEEP=(cohosweep -t topology.dbf -g geomorphology.dbf -c habitat_params.dbf
       -p coho_params.dbf -m 100000 -r ranges.dbf -s 20240611 -l)

if [ "${1:-}" = "--join" ]; then
  # The dependent job: every part is there, in order.
  PARTS=$2
  summaries=() draws=()
  for ((k = 1; k <= PARTS; k++)); do
    summaries+=("parts/summary-$k.dbf")
    draws+=("parts/draws-$k.dbf")
  done
  dbfconcat -o summary.dbf "${summaries[@]}"
  dbfconcat -o draws.dbf "${draws[@]}"
  exit 0
fi

k=${SLURM_ARRAY_TASK_ID:?submit with sbatch: this runs as a task of the array}
PARTS=$SLURM_ARRAY_TASK_COUNT
mkdir -p parts
"${SWEEP[@]}" -j "${SLURM_CPUS_PER_TASK:-1}" -k "$k/$PARTS" \
  -o "parts/summary-$k.dbf" -w "parts/draws-$k.dbf"

# The first task to start submits the join, to run after every task has
# ended with status 0.
if [ "$k" = 1 ]; then
  sbatch --dependency=afterok:"$SLURM_ARRAY_JOB_ID" --job-name=cohosweep-join \
    --output=cohosweep-join-%j.log "$0" --join "$PARTS"
fi
