#!/usr/bin/env bash
# Builds bench/list_filter_speed.cpp against the perf build and runs it.
exec "$(dirname "$0")/perf_program.sh" list_filter_speed "$@"
