# The local portal for ./play, sourced by it: portal_start starts `devportal serve` on 127.0.0.1
# with its data under the user's XDG data folder (a demo child account is made the first time)
# unless one is running already, and exports where it is for the game:
#   PAIRS_PORTAL_URL  https://127.0.0.1:PORT (REST services under /rest/, registration /register)
#   PAIRS_PORTAL_CA   the CA file that verifies it
# With PAIRS_PORTAL_WEB naming a folder, a portal it starts serves that folder under /web/.
# portal_stop, when the game has ended, stops it once no other game started by ./play uses it.

portal_dir="${XDG_DATA_HOME:-$HOME/.local/share}/pairs/devportal"
portal_program=""
portal_pid=""

# The running portal's pid, if the recorded one is alive and is a devportal serve.
portal_running_pid() {
  local pid
  pid="$(cat "$portal_dir/serve.pid" 2>/dev/null || true)"
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF "devportal serve --db $portal_dir/" ||
    return 1
  echo "$pid"
}

portal_start() {
  portal_program="$1"
  mkdir -p "$portal_dir/users"
  chmod 700 "$portal_dir"
  exec 8>"$portal_dir/lock"
  flock 8
  echo $$ >"$portal_dir/users/$$"

  if [ ! -e "$portal_dir/cert/ca.pem" ]; then
    rm -rf "$portal_dir/cert"
    "$portal_program" make-cert "$portal_dir/cert" >/dev/null
  fi
  if [ ! -e "$portal_dir/portal.db" ]; then
    local password
    password="$("$portal_program" add-user --db "$portal_dir/portal.db" demo)"
    (umask 077 && printf 'nick: demo\npassword: %s\n' "$password" >"$portal_dir/demo-account.txt")
  fi

  if portal_pid="$(portal_running_pid)"; then
    PAIRS_PORTAL_URL="$(cat "$portal_dir/serve.url")"
    if [ -n "${PAIRS_PORTAL_WEB:-}" ] &&
      ! tr '\0' ' ' <"/proc/$portal_pid/cmdline" | grep -qF -- "--web $PAIRS_PORTAL_WEB"; then
      echo "play: the running portal (of another game) does not serve the browser build;" \
        "end that game first" >&2
    fi
  else
    : >"$portal_dir/serve.out"
    # A session of its own: a Ctrl-C for the game does not reach a portal other games may share.
    setsid "$portal_program" serve --db "$portal_dir/portal.db" --cert "$portal_dir/cert" \
      --port 0 ${PAIRS_PORTAL_WEB:+--web "$PAIRS_PORTAL_WEB"} \
      >"$portal_dir/serve.out" 2>>"$portal_dir/serve.log" </dev/null 8>&- &
    portal_pid=$!
    local line="" i
    for ((i = 0; i < 200; ++i)); do
      line="$(head -n1 "$portal_dir/serve.out")"
      [[ "$line" == "listening on "* ]] && break
      kill -0 "$portal_pid" 2>/dev/null || break
      sleep 0.05
    done
    if [[ "$line" != "listening on "* ]]; then
      echo "play: the local portal did not start; see $portal_dir/serve.log" >&2
      flock -u 8
      return 1
    fi
    PAIRS_PORTAL_URL="${line#listening on }"
    echo "$portal_pid" >"$portal_dir/serve.pid"
    echo "$PAIRS_PORTAL_URL" >"$portal_dir/serve.url"
  fi
  flock -u 8
  export PAIRS_PORTAL_URL
  export PAIRS_PORTAL_CA="$portal_dir/cert/ca.pem"
  echo "Local portal: $PAIRS_PORTAL_URL (new accounts: $PAIRS_PORTAL_URL/register;" \
    "demo account in $portal_dir/demo-account.txt)"
}

portal_stop() {
  [ -n "$portal_program" ] || return 0
  flock 8
  rm -f "$portal_dir/users/$$"
  local user pid others=0
  for user in "$portal_dir"/users/*; do
    [ -e "$user" ] || continue
    if kill -0 "$(basename "$user")" 2>/dev/null; then others=1; else rm -f "$user"; fi
  done
  if [ "$others" = 0 ] && pid="$(portal_running_pid)"; then
    kill -TERM "$pid"
    local i
    for ((i = 0; i < 200; ++i)); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    rm -f "$portal_dir/serve.pid" "$portal_dir/serve.url"
  fi
  flock -u 8
  portal_program=""
}
