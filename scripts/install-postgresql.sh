#!/usr/bin/env bash
# Installs the PostgreSQL 15 server that the tests start on their own, in
# temporary folders. The package would make a default cluster and start it as
# a system service; the tests need neither, so the installation makes no
# cluster (a drop-in for postgresql-common's createcluster.conf) and starts no
# service (a policy-rc.d that refuses, in place only while apt-get runs).
set -euo pipefail
if dpkg-query -W -f='${Status}' postgresql-15 2>/dev/null | grep -q "install ok installed"; then
    exit 0
fi
source "$(dirname "$0")/as-root.sh"
as_root_or_stop postgresql-15 "bash $(realpath "$0")"

"${as_root[@]}" mkdir -p /etc/postgresql-common/createcluster.d
echo "create_main_cluster = false" |
    "${as_root[@]}" tee /etc/postgresql-common/createcluster.d/lumidex-no-main-cluster.conf >/dev/null

policy=/usr/sbin/policy-rc.d
own_policy=false
if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\n# Written by Lumidex'"'"'s install-postgresql.sh while it runs.\nexit 101\n' |
        "${as_root[@]}" tee "$policy" >/dev/null
    "${as_root[@]}" chmod 755 "$policy"
    own_policy=true
fi
trap 'if $own_policy; then "${as_root[@]}" rm -f "$policy"; fi' EXIT

"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends postgresql-15
