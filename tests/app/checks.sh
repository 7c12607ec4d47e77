# The checks the tool's shell tests share; sourced, not run. Each failed check
# is printed and counted in $fails, and the last command's output is in $out.
fails=0
check() {  # check DESCRIPTION EXPECTED-STATUS COMMAND...
  local what=$1 want=$2; shift 2
  out=$("$@" 2>&1); got=$?
  if [ "$got" != "$want" ]; then echo "FAIL: $what: status $got, wanted $want: $out"; fails=$((fails + 1)); fi
}
says() {  # says DESCRIPTION TEXT: the last command's output holds TEXT
  case "$out" in *"$2"*) ;; *) echo "FAIL: $1: output lacks '$2': $out"; fails=$((fails + 1)) ;; esac
}
chinese() {  # chinese DESCRIPTION [WORD...]: the last command's output holds no English word once
  # the names that stay as they are (options, files and folders, commands, placeholders such
  # as NAME, the tool's own name) and the WORDs the user typed are taken out. The C locale
  # keeps \b off the Chinese letters.
  local left=$out what=$1 w
  shift
  for w in "$@"; do left=${left//"$w"/}; done
  left=$(printf '%s\n' "$left" | LC_ALL=C sed -E \
    -e 's#[^[:space:]]*/[^[:space:]]*##g' \
    -e 's/(^|[^A-Za-z])--?[a-z][a-z-]*/\1/g' \
    -e 's/[A-Za-z0-9_.-]*\.(mdb|ini|lock|bak|csv)//g' \
    -e 's/\[(server|backup|labels|slip)\]//g' \
    -e 's/\brentora(-db)?\b//g' \
    -e 's/\b[A-Z][A-Z0-9_-]*\b//g' \
    -e 's/\b(init|demo|passwd|rekey|migrate|level|report|reindex|import|check|restore|backup|out|takings|top|stock|lines|labels|cards|roll|stocktake|shifts)\b//g' \
    -e 's/\b(Access|Jet|Code)\b//g')
  if LC_ALL=C grep -qE '[A-Za-z]{2,}' <<<"$left"; then
    echo "FAIL: $what: English in the output: $(LC_ALL=C grep -oE '[A-Za-z]{2,}' <<<"$left" | sort -u | tr '\n' ' '): $out"
    fails=$((fails + 1))
  fi
}
lastrow() {  # lastrow FILE SQL: the last line the sqlcipher shell prints for SQL on FILE, keyed with the tests' jq
  printf "PRAGMA key='jq';\n%s\n" "$2" | sqlcipher "$1" 2>/dev/null | tail -n 1
}
at() {  # at "YYYY-MM-DD HH:MM:SS [UTC]" COMMAND...: runs COMMAND with the clock set to that moment
  # Only the wall clock is set; timers and timeouts run on as they do. An
  # AddressSanitizer build loads before faketime's library otherwise.
  # A suite run under faketime as a whole hands its library on: faketime itself
  # then reads the moment on the faked clock, so it starts without it.
  local when=$1 keep="" lib
  shift
  IFS=: read -ra libs <<<"${LD_PRELOAD:-}"
  for lib in "${libs[@]}"; do
    case $lib in *libfaketime*) ;; *) keep=${keep:+$keep:}$lib ;; esac
  done
  env -u FAKETIME LD_PRELOAD="$keep" FAKETIME_DONT_FAKE_MONOTONIC=1 \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" faketime "$when" "$@"
}
