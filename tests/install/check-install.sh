#!/bin/sh
# check-install.sh BUILD SOURCE: installs the build into a fresh prefix and checks what lands
# there: ondle and kroo under bin/ (ondle answers --version), and the desktop entry under
# share/applications/, the same bytes as the source's, well formed, naming ondle and the types
# it opens. desktop-file-validate checks the entry too when it is installed.
set -eu
build=$1
source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT INT TERM

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" > "$prefix.log" 2>&1 || {
  cat "$prefix.log" >&2
  rm -f "$prefix.log"
  fail "cmake --install did not finish"
}
rm -f "$prefix.log"

for program in ondle kroo; do
  [ -f "$prefix/bin/$program" ] && [ -x "$prefix/bin/$program" ] ||
    fail "bin/$program is missing or not executable"
done
version=$("$prefix/bin/ondle" --version) || fail "the installed ondle does not run"
case "$version" in
  "ondle "*) ;;
  *) fail "the installed ondle answers --version with '$version'" ;;
esac

entry=$prefix/share/applications/ondle.desktop
[ -f "$entry" ] || fail "share/applications/ondle.desktop is missing"
cmp -s "$entry" "$source/resources/ondle.desktop" || fail "the installed desktop entry differs from resources/ondle.desktop"

# The entry's own shape: the [Desktop Entry] group first, then groups and Key=Value lines only,
# no key twice in a group; Type, Name, Exec and MimeType as the program needs them.
problems=$(awk '
  /^[ \t]*$/ || /^#/ { next }
  /^\[[^][]+\]$/ {
    group = $0
    if (!seen_group && group != "[Desktop Entry]") print "the first group is " group
    seen_group = 1
    delete keys
    next
  }
  {
    if (!seen_group) { print "a line before any group: " $0; next }
    eq = index($0, "=")
    if (eq < 2) { print "not a Key=Value line: " $0; next }
    key = substr($0, 1, eq - 1)
    sub(/[ \t]+$/, "", key)
    if (key !~ /^[A-Za-z0-9-]+(\[[^]]+\])?$/) print "a key that is not one: " key
    if (key in keys) print "key " key " twice in " group
    keys[key] = 1
    if (group == "[Desktop Entry]") {
      value = substr($0, eq + 1)
      sub(/^[ \t]+/, "", value)
      main[key] = value
    }
  }
  END {
    if (!seen_group) print "no [Desktop Entry] group"
    if (main["Type"] != "Application") print "Type is not Application"
    if (main["Name"] == "") print "no Name"
    split(main["Exec"], exec, " ")
    if (exec[1] != "ondle") print "Exec does not start ondle: " main["Exec"]
    n = split(main["MimeType"], types, ";")
    for (i = 1; i <= n; i++) {
      if (types[i] == "" && i == n) continue
      if (types[i] !~ /^[a-z0-9.+-]+\/([a-z0-9.+-]+|\*)$/) print "not a MIME type: \"" types[i] "\""
    }
  }
' "$entry") || fail "the desktop entry could not be read"
[ -z "$problems" ] || fail "desktop entry: $problems"

# The types the program opens, in full.
types=$(sed -n 's/^MimeType=//p' "$entry")
[ "$types" = "text/html;text/x-source-code;text/plain;message/rfc822;text/x-email;application/octet-stream;text/*;" ] ||
  fail "MimeType is '$types'"

if command -v desktop-file-validate > /dev/null 2>&1; then
  # It answers 0 even for some errors; any error or warning it prints fails the check.
  report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
  case "$report" in
    *error*|*warning*) fail "desktop-file-validate: $report" ;;
  esac
fi
echo "installed: bin/ondle, bin/kroo, share/applications/ondle.desktop"
