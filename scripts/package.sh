#!/usr/bin/env bash
# Builds the Debian packages quenbor, quenbor-cli and quenbor-blocksim into
# build-package/ (QB_PACKAGE_DIR picks another folder) and checks them:
# lintian, desktop-file-validate and appstreamcli validate must find no
# error. Installs what it needs first, as scripts/install-deps.sh does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QB_PACKAGE_DIR:-$root/build-package}

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/install-deps.sh" dpkg-dev file lintian desktop-file-utils appstream \
  librsvg2-bin

# Files as Debian wants them: rwxr-xr-x and rw-r--r--, and the hardening
# flags of a Debian build.
umask 022
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
rm -rf "$build/_CPack_Packages" "$build"/*.deb
QB_BUILD_DIR=$build QB_BUILD_TYPE=Release \
  QB_BUILD_TARGETS="quenbor quenbor-cli blocksim qb_package_files" \
  bash "$root/scripts/build.sh" -DQB_PACKAGE=ON -DQB_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$CXXFLAGS $CPPFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS"
(cd "$build" && cpack -G DEB >/dev/null)
mapfile -t debs < <(ls "$build"/quenbor*.deb)
[ ${#debs[@]} -eq 3 ] || { echo "package.sh: expected 3 packages, found ${#debs[@]}" >&2; exit 1; }

failed=0
echo "== lintian"
lintian --fail-on error --display-info --tag-display-limit 0 "${debs[@]}" || failed=1

look=$(mktemp -d)
trap 'rm -rf "$look"' EXIT
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$look"; done
echo "== desktop-file-validate"
for f in "$look"/usr/share/applications/*.desktop; do
  desktop-file-validate "$f" || failed=1
done
echo "== appstreamcli validate"
for f in "$look"/usr/share/metainfo/*.xml; do
  appstreamcli validate --no-net "$f" || failed=1
  # The release the software centre shows is the changelog's newest.
  version=$(head -1 "$root/packaging/changelog" | sed -n 's/^quenbor (\([^)]*\)).*/\1/p')
  grep -q "<release version=\"$version\"" "$f" ||
    { echo "$f: no <release> for $version, the changelog's newest" >&2; failed=1; }
done

echo "== packages"
for deb in "${debs[@]}"; do
  dpkg-deb -f "$deb" Package Version Depends | paste -sd' ' | sed "s|^|$(basename "$deb"): |"
done
[ $failed -eq 0 ] || { echo "package.sh: the checks above found errors" >&2; exit 1; }
