#!/bin/sh
# Runs an official-client test ($2, client.mjs when not given) against tavvan ($1) in a
# data, settings and cache folder and a home of its own, removed afterwards.
set -u
folder=$(mktemp -d /tmp/tavvan-mcp-client-XXXXXX) || exit 1
cd "$(dirname "$0")" || exit 1
mkdir "$folder/home" || exit 1
HOME="$folder/home" XDG_DATA_HOME="$folder/data" XDG_CONFIG_HOME="$folder/config" XDG_CACHE_HOME="$folder/cache" \
  node "${2:-client.mjs}" "$1" "$folder/store"
status=$?
rm -rf "$folder"
exit $status
