#!/usr/bin/env bash
# wine_server.sh WINE WINESERVER start|stop
# Start one persistent wine server in $WINEPREFIX, creating the prefix
# first, or end it. The end-to-end cases of the Windows program run
# between the two.
set -euo pipefail
wine=$1 wineserver=$2
case $3 in
  start)
    mkdir -p "$WINEPREFIX"
    # A server left over from an earlier run would refuse a new one.
    if "$wineserver" -k 2> /dev/null; then "$wineserver" -w || true; fi
    # The server lives on after this script: it must not hold the test
    # runner's output open.
    "$wineserver" -p < /dev/null > /dev/null 2>&1
    # Creating a prefix reports every step it takes; only a failure matters.
    if ! "$wine" wineboot --init > "$WINEPREFIX/wineboot.log" 2>&1; then
      cat "$WINEPREFIX/wineboot.log"
      exit 1
    fi
    echo "wine server running in $WINEPREFIX"
    ;;
  stop)
    if "$wineserver" -k; then
      "$wineserver" -w
      echo "wine server ended"
    else
      echo "no wine server was running"
    fi
    ;;
  *)
    echo "usage: wine_server.sh WINE WINESERVER start|stop" >&2
    exit 2
    ;;
esac
