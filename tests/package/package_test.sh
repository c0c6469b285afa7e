#!/usr/bin/env bash
# Packs the Debian package from this build tree, unpacks it into a throw-away root and checks what
# someone installing it meets: its dependencies, the links in bin/, the program folder with its
# data, the menu entry and AppStream file, the manual pages and the maintainer scripts. Then it
# starts the unpacked orvane_server on a group-shared data folder, talks to it with the unpacked
# orvanectl, starts the unpacked panel through its link for a one-shot job and adds an account with
# the unpacked orvane_accountd.
# Exits 77 (reported as skipped) when a packaging tool is missing.
#
# Usage: package_test.sh BUILD_DIR CPACK
set -euo pipefail
build=$1
cpack=$2
source=$(cd "$(dirname "$0")/../.." && pwd)

missing=()
for tool in "$cpack" dpkg-deb dpkg-shlibdeps file desktop-file-validate appstreamcli man python3 \
  systemd-analyze deb-systemd-helper; do
  command -v "$tool" >/dev/null || missing+=("$(basename "$tool")")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: missing packaging tools: ${missing[*]} (scripts/setup installs them)"
  exit 77
fi

work=$(mktemp -d -t orvane-package-XXXXXX)
server=""
cleanup() {
  if [ -n "$server" ]; then kill -KILL "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
# Runs a command until it succeeds; gives up when `what` has not happened within 20 seconds.
wait_for() {
  local what=$1
  shift
  local end=$((SECONDS + 20))
  until "$@"; do
    if [ $SECONDS -ge $end ]; then
      fail "$what did not happen within 20 seconds"
      return 1
    fi
    sleep 0.1
  done
}

# cpack installs what the build tree already holds; it builds nothing.
if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAILED: cpack did not make the package" >&2
  exit 1
fi
debs=("$work"/out/orvane_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAILED: expected one orvane_*.deb, found: ${debs[*]}" >&2
  exit 1
fi
deb=${debs[0]}
echo "package: $(basename "$deb")"

# Dependencies: the linked libraries of the panel and the service as dpkg-shlibdeps finds them,
# and what it cannot see.
depends=$(dpkg-deb -f "$deb" Depends)
for want in 'libc6' 'libqt6widgets6' 'libturbojpeg0' 'libqt6svg6' 'libsodium23' 'libsqlite3-0' \
  'adduser' 'init-system-helpers'; do
  grep -Eq "(^|, )$want( |,|$)" <<<"$depends" || fail "Depends lacks $want: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
programs=$root/usr/lib/orvane

# The programs, stripped, in the program folder with every data file beside them; the links a
# person types resolve into it.
for program in orvane orvane_server orvanectl orvane_accountd; do
  description=$(file -b "$programs/$program" 2>&1)
  [[ -x "$programs/$program" && $description == ELF* && $description != *"not stripped"* ]] ||
    fail "$program in the program folder is not a stripped program: $description"
done
while IFS= read -r data_file; do
  [ -f "$programs/$data_file" ] || fail "data file $data_file is not in the program folder"
done < <(cd "$source/data" && find . -type f -printf '%P\n')
for link in orvane orvanectl orvane_accountd; do
  target=$(readlink "$root/usr/bin/$link" || true)
  [[ -n $target && $target != /* && $(readlink -f "$root/usr/bin/$link") == "$programs/$link" ]] ||
    fail "usr/bin/$link is not a relative link to the program folder (it is '$target')"
done
unexpected=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./usr/' || true)
[ -z "$unexpected" ] || fail "files outside /usr: $unexpected"

# Menu entry: valid, its program is on the path of the package, its icon is in the theme; the
# AppStream file is valid and launches that entry.
desktop_files=("$root"/usr/share/applications/*.desktop)
[ -f "${desktop_files[0]}" ] || fail "no menu entry in usr/share/applications"
for entry in "${desktop_files[@]}"; do
  [ -f "$entry" ] || continue
  desktop-file-validate "$entry" || fail "$(basename "$entry") does not validate"
  exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry" | head -1)
  [ -n "$exec_program" ] && [ -x "$root/usr/bin/$exec_program" ] ||
    fail "$(basename "$entry"): Exec program '$exec_program' is not in usr/bin"
  icon=$(sed -n 's/^Icon=//p' "$entry" | head -1)
  compgen -G "$root/usr/share/icons/hicolor/*/apps/$icon.*" >/dev/null ||
    fail "$(basename "$entry"): icon '$icon' is not in the hicolor theme"
done
metainfo_files=("$root"/usr/share/metainfo/*.metainfo.xml)
[ -f "${metainfo_files[0]}" ] || fail "no AppStream file in usr/share/metainfo"
for metainfo in "${metainfo_files[@]}"; do
  [ -f "$metainfo" ] || continue
  appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
    fail "$(basename "$metainfo") does not validate: $(cat "$work/appstream.log")"
  launchable=$(sed -n 's/.*<launchable type="desktop-id">\([^<]*\)<.*/\1/p' "$metainfo")
  [ -n "$launchable" ] && [ -f "$root/usr/share/applications/$launchable" ] ||
    fail "$(basename "$metainfo") launches '$launchable', which is not in the package"
done

# Manual pages of the programs in bin/, rendered without a warning.
for page in orvane orvanectl; do
  file=$root/usr/share/man/man1/$page.1.gz
  if [ ! -f "$file" ]; then
    fail "no manual page $page(1)"
    continue
  fi
  MANWIDTH=80 man --warnings -l "$file" >"$work/man.out" 2>"$work/man.err" || true
  [ ! -s "$work/man.err" ] || fail "$page(1) renders with warnings: $(cat "$work/man.err")"
  grep -q "^NAME" "$work/man.out" && grep -q "$page -" "$work/man.out" ||
    fail "$page(1) has no NAME section naming $page"
done

# Maintainer scripts: present, executable, and shell that parses.
dpkg-deb -e "$deb" "$work/control"
for script in postinst prerm postrm; do
  [ -x "$work/control/$script" ] && sh -n "$work/control/$script" ||
    fail "maintainer script $script is missing, not executable or does not parse"
done

# The unit of the camera service: it starts the program folder's service as a system service,
# and systemd's own check accepts it (its user and group are made by postinst, which has not run
# here, so those two complaints alone are let through).
unit=$root/usr/lib/systemd/system/orvane-server.service
if [ -f "$unit" ]; then
  grep -qxF "ExecStart=/usr/lib/orvane/orvane_server --system" "$unit" ||
    fail "the unit does not start /usr/lib/orvane/orvane_server --system: $(grep ExecStart "$unit")"
  cp "$unit" "$work/orvane-server.service"
  sed -i "s|/usr/lib/orvane/|$programs/|g" "$work/orvane-server.service"
  MANPATH=$root/usr/share/man systemd-analyze verify "$work/orvane-server.service" >"$work/verify.log" 2>&1 || true
  grep -v -e "Failed to resolve user" -e "Failed to resolve group" "$work/verify.log" |
    grep -i -e 'unknown' -e 'invalid' -e 'error' -e 'failed' >"$work/verify.bad" || true
  [ ! -s "$work/verify.bad" ] || fail "systemd-analyze verify: $(cat "$work/verify.bad")"
else
  fail "no unit usr/lib/systemd/system/orvane-server.service"
fi

# What installing does to systemd without systemd running: postinst, run against the unpacked root
# (DPKG_ROOT, as dpkg does for a root of its own) with the account tools replaced by recorders,
# enables the unit through deb-systemd-helper, which records it under the root.
mkdir -p "$work/fakebin"
for tool in addgroup adduser; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$work/accounts.log" >"$work/fakebin/$tool"
  chmod +x "$work/fakebin/$tool"
done
printf '#!/bin/sh\n[ "$1" = group ] && [ "$2" = video ]\n' >"$work/fakebin/getent"
chmod +x "$work/fakebin/getent"
printf '#!/bin/sh\nexit 0\n' >"$work/fakebin/install"
chmod +x "$work/fakebin/install"
if PATH=$work/fakebin:$PATH DPKG_ROOT=$root DPKG_MAINTSCRIPT_PACKAGE=orvane \
  "$work/control/postinst" configure >"$work/postinst.out" 2>&1; then
  wants=$root/etc/systemd/system/multi-user.target.wants/orvane-server.service
  [ -L "$wants" ] || fail "postinst did not enable the unit for multi-user.target"
  grep -q orvane-server "$root/var/lib/systemd/deb-systemd-helper-enabled/orvane-server.service.dsh-also" 2>/dev/null ||
    fail "deb-systemd-helper recorded nothing for the unit"
  DPKG_ROOT=$root DPKG_MAINTSCRIPT_PACKAGE=orvane deb-systemd-helper --quiet is-enabled orvane-server.service ||
    fail "deb-systemd-helper does not report the unit enabled"
  grep -q "adduser --system --quiet --ingroup orvane .*orvane-server" "$work/accounts.log" ||
    fail "postinst did not make the service's user: $(cat "$work/accounts.log")"
  grep -q "adduser --quiet orvane-server video" "$work/accounts.log" ||
    fail "postinst did not let the service's user use the webcams"
else
  fail "postinst failed: $(cat "$work/postinst.out")"
fi

# The unpacked programs at work. The data folder is shared as the package makes it (group-
# writable, set-group-ID); what the service writes there must stay writable for the group.
appdata=$work/appdata
data=$appdata/Orvane/Orvane
mkdir -p "$data" "$work/config"
chmod 2775 "$data"
mkdir -m 0700 "$work/runtime"
export ORVANE_COMMON_APPDATA=$appdata XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config \
  XDG_STATE_HOME=$work/state
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
umask 022
ORVANE_SERVICE_PORT=$port "$programs/orvane_server" >"$work/server.out" 2>&1 &
server=$!
ctl=$root/usr/bin/orvanectl
status_answered() { "$ctl" --port "$port" status >"$work/status.out" 2>&1; }
if wait_for "the unpacked orvane_server answering orvanectl status" status_answered; then
  grep -q '^online: ' "$work/status.out" || fail "orvanectl status printed: $(cat "$work/status.out")"
  "$ctl" --port "$port" send "PA 0;AAAAAAAAAAAAAAAAAAAAAA==;viewer" >"$work/send.out" 2>&1 ||
    fail "orvanectl send PA failed: $(cat "$work/send.out")"
  grep -qi '^Acc1=' "$data/orvane_server.ini" 2>/dev/null ||
    fail "the service did not store the viewer account in the data folder"
  for written in orvane_server.ini orvane_server.ini.lock orvane_server.log; do
    mode=$(stat -c %a "$data/$written" 2>/dev/null || echo missing)
    [[ $mode != missing && $((8#$mode & 8#020)) -ne 0 ]] ||
      fail "$written in the shared data folder is not writable for the group (mode $mode)"
  done
fi
# Ended: gone, or a zombie waiting for this shell to collect its status.
server_ended() {
  [ ! -e "/proc/$server" ] || [ "$(cut -d' ' -f3 "/proc/$server/stat" 2>/dev/null)" = Z ]
}
kill -TERM "$server" 2>/dev/null || true
if wait_for "the service ending on SIGTERM" server_ended; then
  status=0
  wait "$server" || status=$?
  [ $status -eq 0 ] || fail "orvane_server ended with status $status on SIGTERM"
  server=""
fi
[ ! -e "$programs/orvane_server.ini" ] || fail "the service wrote its settings into the program folder"

# The panel started through its link: its autostart entry names the program in the program folder.
if QT_QPA_PLATFORM=offscreen "$root/usr/bin/orvane" /REGAUTOSTART >"$work/panel.out" 2>&1; then
  grep -qxF "Exec=\"$programs/orvane\" /OSRUN" "$work/config/autostart/orvane.desktop" ||
    fail "the autostart entry does not start the program folder's panel: \
$(cat "$work/config/autostart/orvane.desktop" 2>&1)"
else
  fail "the unpacked panel did not run /REGAUTOSTART: $(cat "$work/panel.out")"
fi

# The account service through its link: its database goes to a folder of its own in the user's data
# folder, for its owner only, never to the shared data folder.
if printf 'package test 1\n' | XDG_DATA_HOME=$work/share "$root/usr/bin/orvane_accountd" \
  add-account me@home.example --password-stdin >"$work/accountd.out" 2>&1; then
  mode=$(stat -c %a "$work/share/orvane_accountd/orvane_accounts.db" 2>/dev/null || echo missing)
  [ "$mode" = 600 ] || fail "the account database has mode $mode, not 600"
  mode=$(stat -c %a "$work/share/orvane_accountd" 2>/dev/null || echo missing)
  [ "$mode" = 700 ] || fail "the account service's folder has mode $mode, not 700"
  [ ! -e "$data/orvane_accounts.db" ] || fail "the account database went to the shared data folder"
else
  fail "the unpacked orvane_accountd did not add an account: $(cat "$work/accountd.out")"
fi

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the package installs, its programs run from the unpacked tree"
