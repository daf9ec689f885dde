# Sourced by tools/play and tools/test: installs the Debian packages qe6
# needs to build and test, when they are missing.

QE6_PACKAGES="g++ cmake pkg-config libre2-dev nlohmann-json3-dev libgtest-dev libutf8proc-dev"

qe6_install_deps() {
  local missing=()
  local p
  for p in $QE6_PACKAGES "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  elif command -v sudo >/dev/null 2>&1; then
    sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  else
    echo "Please install the missing packages first, as root:"
    echo "  apt-get install ${missing[*]}"
    exit 1
  fi
}
