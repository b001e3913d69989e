# What the scripts share; sourced by them (". scripts/lib.sh") from the
# repository's root.

# Errors inside $(...) end the script too, as they do outside.
shopt -s inherit_errexit

# Runs a command as root: itself when the script already is, else by sudo.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages named, those that are not installed yet.
# Packages of another architecture (name:arm64) add it to dpkg first.
install_packages() {
  local package missing=() architecture
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  for package in "${missing[@]}"; do
    case "$package" in
      *:*) architecture=${package#*:}
           dpkg --print-foreign-architectures | grep -qx "$architecture" || as_root dpkg --add-architecture "$architecture" ;;
    esac
  done
  echo "installing: ${missing[*]}"
  as_root apt-get -o DPkg::Lock::Timeout=900 update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq "${missing[@]}"
}

# Runs a command without its chatter, which is shown (on standard error)
# only when it fails.
quietly() {
  local output
  output=$("$@" 2>&1) || { printf '%s\nfailed: %s\n' "$output" "$*" >&2; return 1; }
}

# Configures a build folder (Ninja, the options given), builds all of it and
# runs its tests on every core.
#   configure_build_test FOLDER [cmake option...]
configure_build_test() {
  local folder=$1
  shift
  quietly cmake -S . -B "$folder" -G Ninja "$@"
  cmake --build "$folder"
  ctest --test-dir "$folder" --output-on-failure --no-tests=error -j "$(nproc)"
}

# Writes a script that starts a program under an emulator (qemu, wine) with
# the arguments it is given, for tests that expect to start "the program".
# The NAME=VALUE pairs are set for the emulator: the tests pass on only the
# environment they choose.
#   under_emulator SCRIPT EMULATOR PROGRAM [NAME=VALUE...]
under_emulator() {
  local script=$1 emulator=$2 program=$3 setting
  shift 3
  {
    echo "#!/bin/sh"
    for setting in "$@"; do echo "export ${setting%%=*}='${setting#*=}'"; done
    echo "exec '$(command -v "$emulator")' '$program' \"\$@\""
  } >"$script"
  chmod +x "$script"
}

# The README's scripting example: one calculation through redirected
# streams. Given the command that starts the program, checks its answer.
#   check_scripting_example COMMAND...
check_scripting_example() {
  local result
  result=$(printf 'k1000\r\n1500\r\nb\r\n' | "$@" | tr -d '\r' | grep 'closest standard') || true
  [ "$result" = "The closest standard-value 1% resistor is 3010 ohm(s)." ] ||
    { echo "scripting example: got '$result' from $*"; return 1; }
}

# --- Release packages ----------------------------------------------------

# Packages are made from the last commit's time, so that two builds of one
# commit give the same bytes (a source tarball has no history: its files
# carry that time).
use_release_time() {
  [ -n "${SOURCE_DATE_EPOCH:-}" ] && return 0
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || stat -c %Y CHANGELOG.md)
  export SOURCE_DATE_EPOCH
}

release_version() {  # the project's version, from a configured build folder
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

# Only the program, with the release's settings, for one target (a toolchain
# file, or none for this machine), and the toolchain's own settings.
#   build_release_program FOLDER [TOOLCHAIN [CMAKE OPTION...]]
build_release_program() {
  local folder=$1 toolchain=()
  [ -n "${2:-}" ] && toolchain=(-DCMAKE_TOOLCHAIN_FILE="$2")
  use_release_time
  quietly cmake -S . -B "$folder" -G Ninja "${toolchain[@]}" "${@:3}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELTRANE_TESTS=OFF -DVELTRANE_BENCH=OFF
  quietly cmake --build "$folder" --target veltrane
}

# A Debian package of a release build: prints its path.
#   make_debian_package FOLDER [TOOLCHAIN]
make_debian_package() {
  local folder=$1
  build_release_program "$@"
  rm -f "$folder"/veltrane_*.deb
  (cd "$folder" && quietly cpack -G DEB)
  ls "$folder"/veltrane_*.deb
}

# The Windows zip of a release build: veltrane.exe (stripped), the README
# and the licence as Windows text, in one folder. Prints its path.
#   make_windows_zip FOLDER
make_windows_zip() {
  local folder=$1 version name stage
  build_release_program "$folder" cmake/mingw-w64-x86_64.cmake
  version=$(release_version "$folder")
  name=veltrane-$version-windows-x86_64
  stage=$folder/zip/$name
  rm -rf "$folder/zip" "$folder/$name.zip"
  mkdir -p "$stage"
  "$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$folder/CMakeCache.txt")" -o "$stage/veltrane.exe" "$folder/src/veltrane.exe"
  user_readme windows "$version" windows-x86_64 | sed 's/$/\r/' >"$stage/README.txt"
  sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
  touch -d "@$SOURCE_DATE_EPOCH" "$stage"/*
  # The names in a fixed order, no folder entries, no extra attributes, the
  # times in UTC: the same files give the same zip.
  (cd "$folder/zip" && TZ=UTC quietly zip -X -D "../$name.zip" "$name/LICENSE.txt" "$name/README.txt" "$name/veltrane.exe")
  echo "$folder/$name.zip"
}

# The README of the Windows zip and the macOS tarballs, for a user rather
# than a developer: doc/user-readme.txt, its lines between "{windows}" or
# "{macos}" and the next "{...}" kept for that system only.
#   user_readme windows|macos VERSION PLATFORM
user_readme() {
  awk -v wanted="$1" '/^\{(windows|macos|)\}$/ { keep = ($0 == "{}" || $0 == "{" wanted "}"); next }
                      NR == 1 { keep = 1 } keep' doc/user-readme.txt |
    sed "s/@VERSION@/$2/g; s/@PLATFORM@/$3/g"
}

# Zig for the macOS builds, from npm as cmake/zig/package-lock.json pins it,
# its downloads cached in the checkout (.cache/npm); installed again only when
# the lock changes.
install_zig() {
  command -v npm >/dev/null || scripts/install-deps npm
  if ! cmp -s cmake/zig/package-lock.json cmake/zig/node_modules/.veltrane-lock; then
    (cd cmake/zig && quietly npm ci --no-audit --no-fund --cache "$PWD/../../.cache/npm")
    cp cmake/zig/package-lock.json cmake/zig/node_modules/.veltrane-lock
  fi
}

# A macOS tarball of a release build for aarch64 or x86_64: the program,
# its manual page, the licence and the user's README in one folder, with the
# names sorted, no owner, the commit's time and a gzip without a name or
# time, so that the same files give the same bytes. Prints its path.
#   make_macos_tarball FOLDER aarch64|x86_64
make_macos_tarball() {
  local folder=$1 version name stage
  install_zig
  build_release_program "$folder" cmake/zig-macos.cmake -DVELTRANE_MACOS_ARCH="$2"
  version=$(release_version "$folder")
  name=veltrane-$version-macos-${2/aarch64/arm64}
  stage=$folder/tarball/$name
  rm -rf "$folder/tarball" "$folder/$name.tar.gz"
  mkdir -p "$stage"
  cp "$folder/src/veltrane" "$folder/veltrane.1" "$stage/"
  cp LICENSE "$stage/LICENSE"
  user_readme macos "$version" "macos-${2/aarch64/arm64}" >"$stage/README.txt"
  chmod 755 "$stage" "$stage/veltrane"
  chmod 644 "$stage/veltrane.1" "$stage/LICENSE" "$stage/README.txt"
  touch -d "@$SOURCE_DATE_EPOCH" "$stage" "$stage"/*
  tar --sort=name --owner=0 --group=0 --numeric-owner --format=ustar --mtime="@$SOURCE_DATE_EPOCH" \
    -C "$folder/tarball" -cf - "$name" | gzip -9n >"$folder/$name.tar.gz"
  echo "$folder/$name.tar.gz"
}

# The packages of a release, each built in its own folder under FOLDER:
# prints their paths.
#   make_release_packages FOLDER
make_release_packages() {
  make_debian_package "$1/amd64"
  make_debian_package "$1/arm64" cmake/aarch64-linux-gnu.cmake
  make_windows_zip "$1/windows"
  make_macos_tarball "$1/macos-arm64" aarch64
  make_macos_tarball "$1/macos-x86_64" x86_64
}

# What the release builds need (the macOS ones Zig besides, from npm, and
# LLVM's archiver and install-name tool).
release_packages_needed=(cmake ninja-build g++ git dpkg-dev file
                         g++-aarch64-linux-gnu libstdc++6:arm64 g++-mingw-w64-x86-64-posix zip llvm-16)
