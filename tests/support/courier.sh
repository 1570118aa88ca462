#!/usr/bin/env bash
# A private Courier POP3 server on 127.0.0.1 for the integration tests, beside the private Dovecot.
#
#   courier.sh start STATE_DIR FILLER SET...   start it; FILLER (posterak-maildirs) fills the mailboxes
#                                              of the named sets (tests, bench, demo)
#   courier.sh stop STATE_DIR                  stop it and remove its temporary folder
#
# Courier's packages are not installed (they conflict with Dovecot's and would set up system services):
# .ci/packages.sh downloads them and they are unpacked into a fresh folder under /tmp, with the config, users
# (userdb), maildirs, log and a throw-away CA and server certificate. Courier reads its paths from where it was
# built to look (/etc/courier, /usr/lib/courier-authlib, the authdaemon socket in /run/courier), so its
# processes run in a mount namespace of their own, where /usr and /etc are overlaid with the unpacked packages
# and the private config, and /run is the private run folder. Nothing outside the folder is written, and no
# system service is started or changed. As root the mail is served as the system user `mail`; as another user,
# in a user namespace, as that user.
# STATE_DIR/env then holds, as shell assignments, what clients need:
#   POSTERAK_COURIER_ROOT, _POP3_PORT (plain, STLS offered), _POP3S_PORT (TLS from the first byte),
#   _CA (the CA file to trust), _PASSWORD (every user's), _USERS (comma-separated), _MAIL (maildir parent),
#   _MAIL_LINE_ENDS (lf: Courier stores mail as maildirs do and adds the CR on the way out).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=server-lib.sh
source "$here/server-lib.sh"
# shellcheck source=../../.ci/packages.sh
source "$here/../../.ci/packages.sh"

stop() {
    stop_server "$1" courier stop_daemons
}

# stop_daemons ROOT : the two listeners and the authentication daemon; sessions still open end with their client.
stop_daemons() {
    local root=$1 name
    for name in pop3d pop3d-ssl authdaemond; do
        if [ -f "$root/run/courier/$name.pid" ]; then
            stop_process "$(cat "$root/run/courier/$name.pid")"
            rm -f "$root/run/courier/$name.pid"
        fi
    done
}

# The part that runs inside the mount namespace: ROOT and the two ports as arguments, the rest as set below.
# couriertcpd puts itself in the background; authdaemond does not, so it is sent there.
read -r -d '' INSIDE <<'EOF' || true
set -euo pipefail
root=$1 pop3=$2 pop3s=$3
mount -t overlay posterak-courier-usr -o "lowerdir=$root/pkg/usr:/usr" /usr
/usr/sbin/makeuserdb -f "$root/etc/courier/userdb" >/dev/null
mount -t overlay posterak-courier-etc -o "lowerdir=$root/etc:/etc" /etc
mount --bind "$root/run" /run
cd /
/usr/lib/courier/courier-authlib/authdaemond </dev/null >>"$root/courier.log" 2>&1 &
echo $! >/run/courier/authdaemond.pid
tcpd=(/usr/sbin/couriertcpd -address=127.0.0.1 -maxprocs=100 -maxperip=100 -nodnslookup -noidentlookup
    "-stderr=$root/courier.log")
login=(/usr/lib/courier/courier/courierpop3login /usr/lib/courier/courier/courierpop3d Maildir)
POP3_STARTTLS=YES "${tcpd[@]}" -pid=/run/courier/pop3d.pid "$pop3" "${login[@]}" </dev/null
POP3_STARTTLS=NO POP3_TLS=1 "${tcpd[@]}" -pid=/run/courier/pop3d-ssl.pid "$pop3s" \
    "$COURIERTLS" -server -tcpd -user=courier "${login[@]}" </dev/null
EOF

# write_config ROOT UID GID PASSWORD USER... : userdb, authdaemond's config, and the account `courier`
# that Courier's TLS helper drops to, in a copy of the system's user list.
write_config() {
    local root=$1 uid=$2 gid=$3 password=$4
    shift 4
    local etc=$root/etc
    mkdir -p "$etc/courier"
    cp /etc/passwd /etc/group "$etc/"
    echo "courier:x:$uid:$gid:Courier TLS helper:/nonexistent:/usr/sbin/nologin" >>"$etc/passwd"
    echo "courier:x:$gid:" >>"$etc/group"
    cat >"$etc/courier/authdaemonrc" <<EOF
authmodulelist="authuserdb"
daemons=4
authdaemonvar=/run/courier/authdaemon
DEBUG_LOGIN=0
DEFAULTOPTIONS=""
LOGGEROPTS=""
EOF
    local hash user
    hash=$(openssl passwd -6 "$password")
    (
        umask 077
        : >"$etc/courier/userdb"
        for user in "$@"; do
            printf '%s\tuid=%s|gid=%s|home=%s|mail=%s|systempw=%s\n' "$user" "$uid" "$gid" \
                "$root/mail/$user" "$root/mail/$user/Maildir" "$hash" >>"$etc/courier/userdb"
        done
    )
}

start() {
    local state_dir=$1 filler=$2
    shift 2
    fetch_courier_debs >&2

    local root
    root=$(mktemp -d /tmp/posterak-courier.XXXXXX)
    chmod 0755 "$root"
    mkdir -p "$root/pkg" "$root/run/courier/authdaemon" "$root/mail"
    local pkg deb
    for pkg in "${COURIER_DEBS[@]}"; do
        for deb in "$COURIER_DEBS_DIR/${pkg}"_*.deb; do
            dpkg-deb -x "$deb" "$root/pkg"
        done
    done
    make_certificates "$root/tls"
    # Courier's TLS helper wants the key and the certificate in one file, readable by the account it runs as.
    cat "$root/tls/server.key" "$root/tls/server.crt" >"$root/tls/server.pem"
    chmod 0600 "$root/tls/server.pem"

    local users
    users=$("$filler" --line-ends lf "$root/mail" "$@")
    local password
    password=$(openssl rand -hex 12)

    # As root: mail served as `mail`, the namespace made directly. Otherwise a user namespace, where the caller
    # keeps its own ids and the capabilities it has there allow the mounts; Courier changes to the same ids.
    local uid gid namespace
    if [ "$(id -u)" -eq 0 ]; then
        uid=$(id -u mail) gid=$(id -g mail)
        chown -R mail:mail "$root/mail"
        chown mail:mail "$root/tls/server.pem"
        namespace=(unshare --mount --propagation private)
    else
        uid=$(id -u) gid=$(id -g)
        namespace=(unshare --map-current-user --keep-caps --mount --propagation private)
    fi
    # shellcheck disable=SC2086
    write_config "$root" "$uid" "$gid" "$password" $users

    # A clean environment, as Courier's own start scripts give it; the settings are those of Debian's
    # /etc/courier/pop3d and pop3d-ssl, except that SASL PLAIN is offered inside TLS (POP3AUTH_TLS; POP3_TLS
    # tells the login of the POP3S port that it is inside TLS), as a server set up for it does.
    launch() {
        env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
            MAILDIRPATH=Maildir POP3AUTH= POP3AUTH_TLS=PLAIN POP3_PROXY=0 POP3_TLS_REQUIRED=0 \
            MIME_UNICODE_MESSAGE_TYPE=message/global COURIERTLS=/usr/bin/couriertls \
            TLS_CERTFILE="$root/tls/server.pem" TLS_VERIFYPEER=NONE \
            "${namespace[@]}" bash -c "$INSIDE" courier-namespace "$root" "$1" "$2" \
            </dev/null >>"$root/courier.log" 2>&1
    }
    halt() {
        stop_daemons "$root"
    }
    if ! start_on_free_ports Courier "$root/courier.log" launch halt; then
        rm -rf "$root"
        exit 1
    fi
    # shellcheck disable=SC2086
    write_env "$state_dir" courier "$root" "$password" lf $users
}

server_main "$@"
