# The update demo of scripts/example.sh, sourced by it once version 1 of the
# example application is installed (it uses that script's variables and its
# trap stops what is started here). Version 1 runs; version 2 is built and
# published with "dunvex-pack publish", signed with the example's release
# key, into the folder nginx serves; the installed agent checks the
# signature, closes version 1 with WM_CLOSE, runs the new setup (a
# screenshot of its progress window is kept) and starts version 2.
loader="$(wine_loader "$arch")"
installed='C:\Program Files\Dunvex Example'
app_log="$target/ExampleApp.exe.log"
agent_log="$target/X_ExampleAgent.log"
# Frames for the windows the agent shows (its copy runs as X_ExampleAgent.exe).
"$loader" reg add 'HKCU\Software\Wine\AppDefaults\X_ExampleAgent.exe\X11 Driver' \
  /v Managed /d N /f >/dev/null 2>&1 || true

# wait_for SECONDS COMMAND...: true once the command succeeds.
wait_for() {
  local tenths=$(($1 * 10))
  shift
  for _ in $(seq 1 "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
# shot NAME FILE: a screenshot of the first shown window whose title matches.
shot() {
  local window
  window=$(find_window "$1" 1)
  [ -n "$window" ] && save_window "$window" "$2"
}
app_version() { sed -n 's/^version //p' "$app_log" 2>/dev/null | tail -1; }

echo
echo "== update demo: version 1 runs"
"$loader" "$installed\\ExampleApp.exe" >>"$out/wine.log" 2>&1 &
app_pid=$!
wait_for 20 grep -qs '^started' "$app_log"
echo "running: ExampleApp.exe version $(app_version)"

echo "== building version 2 and publishing it into $updates (served as http://127.0.0.1:$port/updates)"
setup2="$out/ExampleSetup2.exe"
if [ "$run_build" = build/win64 ]; then
  make_setup build/win64 "$setup2" 2 >/dev/null
else
  make_setup build/win32 "$setup2" 2 >/dev/null
fi
"$pack" publish "$project" --setup "$setup2" --output "$updates" --key "$out/example-release.key"
echo "-- the INFO file the agents fetch ($updates/ExampleApp.info):"
sed 's/\r$//' "$updates/ExampleApp.info"
echo "-- what the installed agent will decide (dunvex-pack info):"
"$pack" info "$updates/ExampleApp.info" --original "$target/ExampleApp.original" \
  --agent "$target/ExampleAgent.exe" | tail -4

echo "== starting the installed agent ($installed\\ExampleAgent.exe) for one check"
rm -f "$agent_log"
"$loader" "$installed\\ExampleAgent.exe" /TEST=1 >>"$out/wine.log" 2>&1 &
# The setup run shows its progress window; a notice, if the publication asks
# for one, is kept and confirmed.
progress=""
notice=""
for _ in $(seq 1 900); do
  if [ -z "$progress" ] && shot "Example Application Setup" "$out/update-progress-window.png"; then
    progress=yes
    echo "update progress window: $out/update-progress-window.png"
  fi
  if [ -z "$notice" ] && shot '^(Confirm|Attention|New Version)$' "$out/update-notice.png"; then
    notice=yes
    echo "notice window: $out/update-notice.png"
    xdotool search --onlyvisible --name '^(Confirm|Attention|New Version)$' key Return 2>/dev/null || true
  fi
  grep -qs 'PerformAutoUpdate() - END' "$agent_log" && break
  sleep 0.1
done
wait_for 30 grep -qs '^version 2' "$app_log" || true
wait "$app_pid" 2>/dev/null || true
app_pid=""
echo "-- the agent's decisions (X_ExampleAgent.log):"
grep -E 'GetOkToPerformAU|Download (START|END)|Shut Down Process|PerformAutoUpdate\(\) - END|Release |ERROR' "$agent_log" || true
echo "-- the application's log (ExampleApp.exe.log):"
cat "$app_log"
after=$(app_version)
echo "version before the update: 1.0, after: $after (VersionOriginal=$(sed -n 's/^VersionOriginal=//p' \
  "$target/ExampleApp.original" | tr -d '\r'))"
[ "$after" = 2.0 ]
