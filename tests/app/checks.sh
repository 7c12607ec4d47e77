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
