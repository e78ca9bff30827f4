# Sourced by the install scripts. as_root_or_stop PACKAGES COMMAND sets
# as_root to what runs a command as root: nothing as root, sudo for a user
# with a working sudo. Any other user is told to run COMMAND as root with su,
# which installs PACKAGES, and the script stops before doing anything.
as_root_or_stop() {
    as_root=()
    [ "$(id -u)" = 0 ] && return 0
    if command -v sudo >/dev/null &&
        { sudo -n true 2>/dev/null || id -nG | tr ' ' '\n' | grep -qx sudo; }; then
        as_root=(sudo)
        return 0
    fi
    cat >&2 <<MESSAGE
Lumidex needs these Debian packages, and only root can install them:

    $1

This user is neither root nor able to use sudo. Install them as root (su asks
for root's password), then run this command again:

    su -c '$2'
MESSAGE
    exit 1
}
