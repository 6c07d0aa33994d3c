#!/usr/bin/env bash
# The Debian package of orvalen-merge as a server's owner gets it, one
# check at a time:
#   contents  what dpkg-deb -I, -c and -x show: the fields, the one
#             conffile, every file with its mode and owner, the sums, the
#             static program answering --version, the manual page
#   units     systemd-analyze verify on both template units, not a warning
#   lintian   no error, no warning
#   scripts   install, upgrade, remove and purge into a root of its own
#             (dpkg --root, the maintainer scripts run without a chroot):
#             the user made, nothing enabled, the settings kept, then gone
#   service   the service's ExecStart, expanded from a camera's file as
#             systemd expands it, run as the package's user: the same
#             videos and moves as the tarball's program
#   commands  the docs' Linux commands, run as written on a small tree
#             (/srv, /opt and the program moved into the work folder): the
#             install (apt simulated), the tarball unpacked, one camera by
#             hand, every cron line
# A check that cannot run here exits 77, its reason in ORVALEN_SKIP_LOG.
# A program for another architecture runs under ORVALEN_EMULATOR.
#   check_package.sh <check> <deb> <tarball> <version> <source dir> <work dir>
set -euo pipefail
check=$1 deb=$2 tarball=$3 version=$4 source_dir=$5 work=$6
here=$(cd "$(dirname "$0")" && pwd)
emulator=${ORVALEN_EMULATOR:-}
arch=$(dpkg-deb -f "$deb" Architecture)

rm -rf "$work"
mkdir -p "$work"
status=0
fail() {
  echo "FAIL ($check): $*" >&2
  status=1
}
skip() {
  echo "skipped: $*"
  [[ -n ${ORVALEN_SKIP_LOG:-} ]] && printf 'check_package\t%s %s\t%s\n' "$check" "$arch" "$*" >>"$ORVALEN_SKIP_LOG"
  exit 77
}

# Installs the package into a root of its own: dpkg's database there, the
# maintainer scripts run with DPKG_ROOT set. Its Depends (systemd for
# systemd-sysusers) is the host's, and an arm64 package goes into it from
# an amd64 host as well.
dpkg_root() { dpkg --root="$1" --force-script-chrootless --force-depends --force-architecture "${@:2}"; }
new_root() {
  mkdir -p "$1/var/lib/dpkg/info" "$1/var/lib/dpkg/updates"
  : >"$1/var/lib/dpkg/status"
}

# Three clips of 3 s of one camera, 08:58 to 09:00, written two hours ago.
make_tree() {
  local camera=$1
  mkdir -p "$camera/2019Y07M18D08H" "$camera/2019Y07M18D09H"
  if [[ ! -f $work/clip.mp4 ]]; then
    ffmpeg -v error -f lavfi -i testsrc=duration=3:size=160x120:rate=10 -f lavfi -i sine=duration=3 \
      -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$work/clip.mp4"
  fi
  for name in 2019Y07M18D08H/58M00S 2019Y07M18D08H/59M00S 2019Y07M18D09H/00M00S; do
    cp "$work/clip.mp4" "$camera/$name.mp4"
  done
  find "$camera" -name '*.mp4' -exec touch -d '2 hours ago' {} +
}

# The files below a folder with their sizes, the lock left out.
listing() { (cd "$1" && find . -type f ! -name .orvalen-merge.lock -printf '%P %s\n' | sort); }

case $check in
contents)
  for field in "Package orvalen-merge" "Version $version" "Section video" "Priority optional"; do
    [[ $(dpkg-deb -f "$deb" "${field%% *}") == "${field#* }" ]] || fail "control field ${field%% *} is not ${field#* }"
  done
  [[ $arch == amd64 || $arch == arm64 ]] || fail "architecture $arch"
  [[ $(basename "$deb") == "orvalen-merge_${version}_$arch.deb" ]] || fail "named $(basename "$deb")"
  [[ $(dpkg-deb -f "$deb" Depends) == *systemd-standalone-sysusers* ]] || fail "no Depends on a sysusers"
  dpkg-deb -I "$deb" >"$work/info"
  for script in postinst prerm postrm; do
    grep -Eq "^ +[0-9]+ bytes, +[0-9]+ lines +\\* +$script +#!/bin/sh" "$work/info" || fail "no executable $script"
  done
  dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles >"$work/conffiles"
  [[ $(cat "$work/conffiles") == /etc/orvalen-merge/camera.conf.example ]] ||
    fail "conffiles: $(cat "$work/conffiles")"

  # Every file and folder, with its mode and owner: nothing more, nothing less.
  dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' >"$work/files"
  cat >"$work/expected" <<'EOF'
drwxr-xr-x root/root ./
drwxr-xr-x root/root ./etc/
drwxr-xr-x root/root ./etc/orvalen-merge/
-rw-r--r-- root/root ./etc/orvalen-merge/camera.conf.example
drwxr-xr-x root/root ./lib/
drwxr-xr-x root/root ./lib/systemd/
drwxr-xr-x root/root ./lib/systemd/system/
-rw-r--r-- root/root ./lib/systemd/system/orvalen-merge@.service
-rw-r--r-- root/root ./lib/systemd/system/orvalen-merge@.timer
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/orvalen-merge
drwxr-xr-x root/root ./usr/lib/
drwxr-xr-x root/root ./usr/lib/sysusers.d/
-rw-r--r-- root/root ./usr/lib/sysusers.d/orvalen-merge.conf
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/orvalen-merge/
-rw-r--r-- root/root ./usr/share/doc/orvalen-merge/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/orvalen-merge/copyright
-rw-r--r-- root/root ./usr/share/doc/orvalen-merge/merging-every-night.md.gz
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/orvalen-merge
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/orvalen-merge.1.gz
EOF
  diff <(sort "$work/expected") <(sort "$work/files") || fail "the files differ from the expected (< expected, > packed)"

  dpkg-deb -x "$deb" "$work/root"
  dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./md5sums >"$work/md5sums"
  (cd "$work/root" && md5sum --quiet -c "$work/md5sums") || fail "md5sums do not match the files"
  [[ $(wc -l <"$work/md5sums") == $(grep -c '^-' "$work/files") ]] || fail "md5sums do not list every file"

  # The same program as the tarball's, static, answering --version.
  mkdir -p "$work/tarball"
  tar -C "$work/tarball" -xzf "$tarball"
  cmp "$work/root/usr/bin/orvalen-merge" "$work/tarball"/*/orvalen-merge || fail "not the tarball's program"
  if readelf -ld "$work/root/usr/bin/orvalen-merge" | grep -Eq 'INTERP|\(NEEDED\)'; then
    fail "the program is not static"
  fi
  said=$($emulator "$work/root/usr/bin/orvalen-merge" --version) || fail "--version exited with $?"
  [[ $said == "orvalen-merge $version" ]] || fail "--version said: $said"

  # The manual page reads without a warning and has every part; the
  # tarball carries the same page.
  man_page=$work/root/usr/share/man/man1/orvalen-merge.1.gz
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man_page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man --warnings: $warnings"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$man_page" >"$work/man.txt" 2>/dev/null
  for part in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES; do
    grep -q "^$part\$" "$work/man.txt" || fail "the manual page has no $part"
  done
  for text in --version --move-merged .orvalen-merge.lock .orvalen-merge.moving Orvalen_ "30 1 * * *" \
              "orvalen-merge@porch.timer"; do
    grep -qF -- "$text" "$work/man.txt" || fail "the manual page does not name $text"
  done
  cmp <(gzip -dc "$man_page") "$work/tarball"/*/orvalen-merge.1 || fail "the tarball's manual page differs"
  gzip -dc "$man_page" | grep -q "^\.TH ORVALEN-MERGE 1 .* \"Orvalen $version\"" || fail "the manual page is not of $version"
  cmp <(gzip -dc "$work/root/usr/share/doc/orvalen-merge/merging-every-night.md.gz") \
    "$work/tarball"/*/merging-every-night.md || fail "the tarball's page for the console programs differs"
  (cd "$work/tarball"/* && ls) >"$work/tarball-files"
  diff <(printf '%s\n' LICENSE README.md merging-every-night.md orvalen-merge orvalen-merge.1) "$work/tarball-files" ||
    fail "the tarball's files differ (< expected)"

  # The units: one instance per camera, its settings from its own file,
  # run as the package's user with the hardening; the timer is the only
  # unit that can be enabled.
  service=$work/root/lib/systemd/system/orvalen-merge@.service
  timer=$work/root/lib/systemd/system/orvalen-merge@.timer
  for line in Type=oneshot User=orvalen-merge Group=orvalen-merge EnvironmentFile=/etc/orvalen-merge/%i.conf \
              TimeoutStartSec=6h NoNewPrivileges=yes ProtectSystem=strict ProtectHome=read-only PrivateTmp=yes \
              PrivateDevices=yes CapabilityBoundingSet=; do
    grep -qxF -- "$line" "$service" || fail "the service has no line $line"
  done
  grep -q '^\[Install\]' "$service" && fail "the service can be enabled by itself"
  grep -q '^ExecStart=/usr/bin/orvalen-merge ' "$service" || fail "the service does not start /usr/bin/orvalen-merge"
  for line in "OnCalendar=*-*-* 01:30:00" Persistent=true WantedBy=timers.target; do
    grep -qxF -- "$line" "$timer" || fail "the timer has no line $line"
  done
  [[ $(grep -v '^#' "$work/root/usr/lib/sysusers.d/orvalen-merge.conf") == 'u orvalen-merge - "Orvalen nightly merges" /nonexistent' ]] ||
    fail "sysusers.d does not make the system user"
  ;;

units)
  command -v systemd-analyze >/dev/null || skip "systemd-analyze is not installed"
  dpkg-deb -x "$deb" "$work/root"
  # A root with the host's own units, which the templates' dependencies
  # (sysinit.target, timers.target) are, and the package's over them.
  mkdir -p "$work/verify/lib/systemd" "$work/verify/usr/lib"
  cp -a /lib/systemd/system "$work/verify/lib/systemd/"
  cp -a "$work/root/." "$work/verify/"
  # The drop-ins the docs show, for the camera porch: each indented block
  # that begins with a section, the timer's where it is [Timer].
  awk -v dir="$work/verify/etc/systemd/system" '
    /^ +\[(Service|Timer|Unit)\]$/ && !block { block = 1; n++; text = "" }
    block && /^$/ { block = 0; unit = text ~ /\[Timer\]/ ? "timer" : "service"
                    path = dir "/orvalen-merge@porch." unit ".d"; system("mkdir -p " path)
                    printf "%s", text > (path "/docs-" n ".conf"); close(path "/docs-" n ".conf") }
    block { sub(/^ +/, ""); text = text $0 "\n" }' "$source_dir/docs/merging-every-night.md"
  dropins=$(find "$work/verify/etc/systemd/system" -name '*.conf' | wc -l)
  ((dropins >= 3)) || fail "$dropins drop-ins in the docs"
  head -n 50 "$work/verify/etc/systemd/system"/*/*.conf
  # Each file by its path (which reports every unknown key) and each by an
  # instance's name (which loads the timer's service and the drop-ins): no
  # line at all.
  units=$work/verify/lib/systemd/system
  out=$(systemd-analyze verify --man=no --root="$work/verify" "$units/orvalen-merge@.service" \
          "$units/orvalen-merge@.timer" orvalen-merge@porch.service orvalen-merge@porch.timer 2>&1) ||
    fail "systemd-analyze verify exited with $?"
  [[ -z $out ]] || fail "systemd-analyze verify said: $out"
  printf '%s\n' "$out"
  ;;

lintian)
  command -v lintian >/dev/null || skip "lintian is not installed"
  out=$(lintian --pedantic --info --display-info "$deb" 2>&1 | grep -v '^running with root privileges' || true)
  printf '%s\n' "$out"
  grep -Eq '^[EWX]:' <<<"$out" && fail "lintian gave an error or a warning"
  ;;

scripts)
  command -v systemd-sysusers >/dev/null || skip "systemd-sysusers is not installed"
  root=$work/root
  new_root "$root"
  # An earlier version of the same package, to upgrade from.
  dpkg-deb -R "$deb" "$work/old"
  sed -i "s/^Version: .*/Version: ${version}~old/" "$work/old/DEBIAN/control"
  dpkg-deb --root-owner-group -b "$work/old" "$work/old.deb" >/dev/null
  example=$root/etc/orvalen-merge/camera.conf.example

  dpkg_root "$root" -i "$work/old.deb" || fail "install exited with $?"
  grep -q '^orvalen-merge:x:[0-9]*:[0-9]*:[^:]*:/nonexistent:/usr/sbin/nologin$' "$root/etc/passwd" ||
    fail "no system user: $(cat "$root/etc/passwd" 2>/dev/null)"
  uid=$(awk -F: '$1 == "orvalen-merge" { print $3 }' "$root/etc/passwd")
  ((uid > 0 && uid < 1000)) || fail "the user's id $uid is no system user's"
  [[ -e $root/etc/systemd ]] && fail "installing enabled a unit: $(find "$root/etc/systemd")"

  # The owner's settings: the example changed and a camera's own file.
  echo "# changed by its owner" >>"$example"
  echo "SOURCE=/srv/cams/Porch" >"$root/etc/orvalen-merge/porch.conf"
  dpkg_root "$root" -i "$deb" </dev/null || fail "upgrade exited with $?"
  [[ $(dpkg-query --admindir="$root/var/lib/dpkg" -W -f '${Version}' orvalen-merge) == "$version" ]] ||
    fail "not upgraded to $version"
  grep -q "changed by its owner" "$example" || fail "the upgrade lost the changed example"
  [[ -f $root/etc/orvalen-merge/porch.conf ]] || fail "the upgrade lost porch.conf"
  [[ $(grep -c '^orvalen-merge:' "$root/etc/passwd") == 1 ]] || fail "the upgrade made the user again"
  [[ -e $root/etc/systemd ]] && fail "upgrading enabled a unit: $(find "$root/etc/systemd")"

  # The owner enables a camera's timer (the link systemctl enable makes).
  mkdir -p "$root/etc/systemd/system/timers.target.wants" "$root/var/lib/systemd/timers"
  ln -s /lib/systemd/system/orvalen-merge@.timer "$root/etc/systemd/system/timers.target.wants/orvalen-merge@porch.timer"
  : >"$root/var/lib/systemd/timers/stamp-orvalen-merge@porch.timer"
  dpkg_root "$root" -r orvalen-merge || fail "remove exited with $?"
  [[ -e $root/usr/bin/orvalen-merge || -e $root/lib/systemd/system/orvalen-merge@.timer ]] &&
    fail "remove left the program or a unit"
  [[ -f $example && -f $root/etc/orvalen-merge/porch.conf ]] || fail "remove took the settings"
  [[ -L $root/etc/systemd/system/timers.target.wants/orvalen-merge@porch.timer ]] ||
    fail "remove took the owner's enabling of a timer"

  dpkg_root "$root" -P orvalen-merge || fail "purge exited with $?"
  [[ -e $root/etc/orvalen-merge ]] && fail "purge left $(find "$root/etc/orvalen-merge")"
  left=$(find "$root/etc/systemd" "$root/var/lib/systemd" -name 'orvalen-merge*')
  [[ -z $left ]] || fail "purge left: $left"
  [[ -n $(dpkg-query --admindir="$root/var/lib/dpkg" -W -f '${Status}' orvalen-merge 2>/dev/null | grep -v not-installed) ]] &&
    fail "purge left the package known"
  ;;

service)
  command -v systemd-sysusers >/dev/null || skip "systemd-sysusers is not installed"
  command -v setpriv >/dev/null || skip "setpriv is not installed"
  root=$work/root
  new_root "$root"
  dpkg_root "$root" -i "$deb" >/dev/null || fail "install exited with $?"
  uid=$(awk -F: '$1 == "orvalen-merge" { print $3 }' "$root/etc/passwd")
  gid=$(awk -F: '$1 == "orvalen-merge" { print $3 }' "$root/etc/group")

  # A camera's file made from the example as its comments say, with moves.
  srv=$work/srv
  make_tree "$srv/cams/Porch"
  mkdir -p "$srv/cams/merged" "$srv/videos" "$work/tmp"
  sed -e "s|^#SOURCE=.*|SOURCE=$srv/cams/Porch|" -e "s|^#TARGET=.*|TARGET=$srv/videos|" \
      -e "s|^#GMT=.*|GMT=+1|" -e "s|^#LONGEST=.*|LONGEST=1h|" \
      -e "s|^#OPTIONS=--move-merged=/srv/cams/merged |OPTIONS=--move-merged=$srv/cams/merged |" \
      "$root/etc/orvalen-merge/camera.conf.example" >"$root/etc/orvalen-merge/porch.conf"
  for name in SOURCE TARGET GMT LONGEST OPTIONS; do
    grep -q "^$name=" "$root/etc/orvalen-merge/porch.conf" || fail "the example has no line #$name="
  done
  # The folders it writes belong to its user, as the docs tell.
  chown -R "$uid:$gid" "$srv/cams" "$srv/videos" "$work/tmp"
  chmod 0755 "$work" "$srv"
  mapfile -d '' command < <("$here/exec_start.py" "$root" "$root/lib/systemd/system/orvalen-merge@.service" porch)
  printf 'ExecStart as %s:' "$uid"; printf ' [%s]' "${command[@]}"; echo
  set +e
  (cd / && env -i PATH=/usr/bin:/bin TMPDIR="$work/tmp" \
     setpriv --reuid="$uid" --regid="$gid" --clear-groups --no-new-privs -- $emulator "${command[@]}")
  code=$?
  set -e
  ((code == 0)) || fail "the service's command exited with $code"

  # The tarball's program, as root, on a copy of the same tree.
  mkdir -p "$work/tarball" "$work/by-tarball/cams/merged" "$work/by-tarball/videos"
  tar -C "$work/tarball" -xzf "$tarball"
  make_tree "$work/by-tarball/cams/Porch"
  TMPDIR=$work/tmp $emulator "$work/tarball"/*/orvalen-merge "$work/by-tarball/cams/Porch" "$work/by-tarball/videos" \
    --gmt +1 --longest 1h --move-merged "$work/by-tarball/cams/merged" --settle 10m ||
    fail "the tarball's program exited with $?"

  for folder in videos cams; do
    diff <(listing "$work/by-tarball/$folder") <(listing "$srv/$folder") ||
      fail "$folder: the service's (>) differ from the tarball's (<)"
  done
  videos=$(cd "$srv/videos" && ls -- *.mp4 2>/dev/null | wc -l)
  ((videos == 2)) || fail "$videos videos, expected 2 (08:58-08:59 and 09:00)"
  for video in "$work/by-tarball/videos"/*.mp4; do
    cmp "$video" "$srv/videos/$(basename "$video")" || fail "$(basename "$video") differs"
  done
  [[ -z $(find "$srv/cams/Porch" -name '*.mp4') ]] || fail "the service left clips unmoved"

  # The same command with the system as ProtectSystem=strict leaves it:
  # read-only (here the work folder, which stands for it) but for the
  # folders of ReadWritePaths, each a mount of its own in a mount namespace
  # of its own, as systemd makes them. As the docs say, the target
  # alone makes the videos but refuses the moves, one folder around the
  # camera's folder and DIR moves them, and none fails at the lock.
  command -v unshare >/dev/null || skip "unshare is not installed"
  while IFS='|' read -r writable expected said; do
    rm -rf "$srv" "$work/tmp"
    make_tree "$srv/cams/Porch"
    mkdir -p "$srv/cams/merged" "$srv/videos" "$work/tmp"
    chown -R "$uid:$gid" "$srv/cams" "$srv/videos" "$work/tmp"
    binds="mount --rbind '$work' '$work' && mount -o remount,bind,ro '$work'"
    for path in $writable; do
      binds+=" && mount --bind '$srv$path' '$srv$path' && mount -o remount,bind,rw '$srv$path'"
    done
    # The run folder is the service's private /tmp, writable.
    binds+=" && mount --bind '$work/tmp' '$work/tmp' && mount -o remount,bind,rw '$work/tmp'"
    set +e
    out=$(cd / && unshare -m --propagation private sh -c "$binds && exec env -i PATH=/usr/bin:/bin TMPDIR='$work/tmp' \
            setpriv --reuid=$uid --regid=$gid --clear-groups --no-new-privs -- \"\$@\"" sh $emulator "${command[@]}" 2>&1)
    code=$?
    set -e
    printf '  [ReadWritePaths=%s] %s\n' "$writable" "$out"
    [[ $code == "$expected" ]] || fail "ReadWritePaths=$writable: exit status $code, expected $expected"
    grep -qF -- "$said" <<<"$out" || fail "ReadWritePaths=$writable: no line with: $said"
  done <<'EOF'
/videos /cams|0|2 made, 0 skipped, 0 left for next time, 0 failed; 0 clips left out. 3 clips moved, 0 kept.
/videos /cams/Porch /cams/merged|2|is on another drive than the source folder
|1|Read-only file system
EOF
  ;;

commands)
  # The docs' commands, run as written: the Linux ones of the page for the
  # console programs and of the README, with /srv, /opt and the program's
  # folder moved into the work folder.
  docs=("$source_dir/docs/merging-every-night.md" "$source_dir/README.md")
  root=$work/root
  dpkg-deb -x "$deb" "$root"
  # "orvalen-merge" on PATH is the package's program.
  mkdir -p "$work/bin"
  printf '#!/bin/sh\nexec %s "%s" "$@"\n' "$emulator" "$root/usr/bin/orvalen-merge" >"$work/bin/orvalen-merge"
  chmod +x "$work/bin/orvalen-merge"
  moved() {
    local command=${1//\/srv\//$work/srv/}
    command=${command//\/opt\//$work/opt/}
    echo "${command//\/usr\/bin\/orvalen-merge/$work/bin/orvalen-merge}"
  }
  # As cron runs a line: /bin/sh, in the home folder, with a small PATH.
  run() {
    echo "$ $1"
    (cd "$2" && env -i HOME="$work" PATH="$work/bin:/usr/bin:/bin" TMPDIR="$work" /bin/sh -c "$(moved "$1")") ||
      fail "exited with $?: $1"
  }
  fresh_tree() {
    rm -rf "$work/srv"
    make_tree "$work/srv/cams/Porch"
    mkdir -p "$work/srv/videos"
    # The folder for the merged clips exists, as the docs ask.
    local move_folder
    move_folder=$(grep -oE -- '--move-merged[= ][^ ]+' <<<"$1" | cut -c15- || true)
    [[ -n $move_folder ]] && mkdir -p "$(moved "$move_folder")"
    return 0
  }

  # Installing: the package as apt takes it (simulated), the tarball
  # unpacked where the cron line runs it.
  install_line=$(grep -h '^    apt install \./orvalen-merge_' "${docs[@]}" | sed 's/^    //')
  [[ -n $install_line ]] || fail "the docs say no apt install"
  if [[ $arch == "$(dpkg --print-architecture)" ]]; then
    mkdir -p "$work/download"
    cp "$deb" "$work/download/"
    run "${install_line/apt install/apt install --simulate} >/dev/null" "$work/download"
  else
    echo "apt cannot install an $arch package here: not tried"
    [[ -n ${ORVALEN_SKIP_LOG:-} ]] &&
      printf 'check_package\tcommands %s\t%s\n' "$arch" "apt install of an $arch package on this machine" >>"$ORVALEN_SKIP_LOG"
  fi
  mkdir -p "$work/download"
  cp "$tarball" "$work/download/"
  mapfile -t unpack < <(grep -h -e '^    mkdir -p /opt/orvalen$' -e '^    tar -xzf orvalen-merge-' "${docs[@]}" | sed 's/^    //')
  ((${#unpack[@]} == 2)) || fail "the docs do not say how to unpack the tarball"
  for line in "${unpack[@]}"; do
    # The tarball of this build in the place of the one the docs name.
    run "${line//orvalen-merge-$version-linux-x86_64.tar.gz/$(basename "$tarball")}" "$work/download"
  done
  [[ -x $work/opt/orvalen/orvalen-merge ]] || fail "unpacking gave no /opt/orvalen/orvalen-merge"
  if [[ -n $emulator ]]; then
    # A program of another architecture runs under the emulator.
    mv "$work/opt/orvalen/orvalen-merge" "$work/opt/orvalen/orvalen-merge.bin"
    printf '#!/bin/sh\nexec %s "%s" "$@"\n' "$emulator" "$work/opt/orvalen/orvalen-merge.bin" >"$work/opt/orvalen/orvalen-merge"
    chmod +x "$work/opt/orvalen/orvalen-merge"
  fi

  # One camera by hand, with and without --dry-run.
  mapfile -t by_hand < <(grep -h '^    orvalen-merge /srv/' "${docs[@]}" | sed 's/^    //')
  ((${#by_hand[@]} >= 1)) || fail "the docs have no command for one camera"
  fresh_tree "${by_hand[0]}"
  for line in "${by_hand[@]}"; do
    run "$line" "$work"
  done
  run "${by_hand[0]% --dry-run}" "$work"
  [[ -n $(find "$work/srv/videos" -name 'Porch_*.mp4') ]] || fail "one camera by hand made no video"

  # Every line of the docs and the manual page that cron would run at 01:30.
  LC_ALL=C.UTF-8 MANWIDTH=250 man -l "$root/usr/share/man/man1/orvalen-merge.1.gz" >"$work/man.txt" 2>/dev/null
  mapfile -t lines < <(grep -h '^ *30 1 \* \* \* ' "${docs[@]}" "$work/man.txt" | sed 's/^ *30 1 \* \* \* //')
  ((${#lines[@]} >= 3)) || fail "the docs have ${#lines[@]} cron lines"
  for line in "${lines[@]}"; do
    fresh_tree "$line"
    run "$line" "$work"
    log=$(grep -o '>> *[^ ]*' <<<"$(moved "$line")" | sed 's/>> *//' | head -1)
    [[ -n $log && -f $log ]] || { fail "no log: $line"; continue; }
    grep -q "^1 made, 0 skipped" "$log" || fail "$line: $(cat "$log")"
    [[ -n $(find "$work/srv/videos" -name 'Porch_*.mp4') ]] || fail "no video: $line"
    if [[ $line == *--move-merged* ]]; then
      [[ -z $(find "$work/srv/cams/Porch" -name '*.mp4') ]] || fail "no clip moved: $line"
    fi
  done
  ;;

*)
  echo "unknown check $check" >&2
  exit 2
  ;;
esac
exit $status
