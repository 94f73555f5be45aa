#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Skips apt entirely when everything is already present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config lld
  qt6-base-dev qt6-base-dev-tools libqt6sql6 qt6-qpa-plugins libgl-dev libfontconfig-dev
  firebird3.0-server-core firebird3.0-utils firebird3.0-server firebird-dev libfbclient2
  libcurl4-openssl-dev libxml2-dev libxmlsec1-dev libxmlsec1-openssl libssl-dev zlib1g-dev
  libqrencode-dev libxlsxwriter-dev libfreeimage-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3-pyftpdlib python3-aiosmtpd libxml2-utils xmlsec1 openssl
  xvfb xauth fonts-dejavu-core
  libzint-dev zbar-tools poppler-utils
  libcups2-dev cups-daemon cups-client
  libgmime-3.0-dev libnss3-tools xdg-utils
)

# One query for the whole list: a package not installed (or unknown) prints no "installed" line.
declare -A instalado=()
while read -r nombre estado; do
  [ "$estado" = "install ok installed" ] && instalado[${nombre%%:*}]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${instalado[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "Instalando paquetes: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
