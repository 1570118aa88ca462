#!/usr/bin/env bash
# A private Dovecot on 127.0.0.1 for the integration tests, the benchmarks and the demo.
#
#   dovecot.sh start STATE_DIR FILLER SET...   start it; FILLER (posterak-maildirs) fills the mailboxes
#                                              of the named sets (tests, bench, demo, soak)
#   dovecot.sh stop STATE_DIR                  stop it and remove its temporary folder
#
# Everything lives in a fresh folder under /tmp (short, because Dovecot's UNIX sockets must stay under
# 108 bytes): config, run folder, log, maildirs, users, a throw-away CA and server certificate.
# STATE_DIR/env then holds, as shell assignments, what clients need:
#   POSTERAK_DOVECOT_ROOT, _POP3_PORT (plain, STLS offered), _POP3S_PORT (TLS from the first byte),
#   _CA (the CA file to trust), _PASSWORD (every user's), _USERS (comma-separated), _MAIL (maildir parent),
#   _MAIL_LINE_ENDS (crlf: messages are stored as they travel, so Dovecot need not convert them),
#   _OAUTH_PORT (the loopback port where Dovecot's oauth2 passdb asks to introspect a bearer token, RFC 7662: a
#   test runs its local authorization server there; while none runs, every XOAUTH2 and OAUTHBEARER login fails).
# As root the mail is served as the system user `mail` (Dovecot refuses uid 0); as another user, as that user.
set -euo pipefail

# shellcheck source=server-lib.sh
source "$(dirname "$0")/server-lib.sh"

# stop_master ROOT : the Dovecot master of ROOT, and with it its processes.
stop_master() {
    if [ -f "$1/run/master.pid" ]; then
        stop_process "$(cat "$1/run/master.pid")"
    fi
}

stop() {
    stop_server "$1" dovecot stop_master
}

write_config() {
    local root=$1 pop3=$2 pop3s=$3 login_user=$4 internal_user=$5 internal_group=$6 uid=$7 gid=$8 oauth=$9
    cat >"$root/dovecot.conf" <<EOF
protocols = pop3
listen = 127.0.0.1
base_dir = $root/run
state_dir = $root/state
instance_name = posterak-test-${root##*.}
log_path = $root/dovecot.log
info_log_path = $root/dovecot.log
login_greeting = Posterak test server ready.

default_login_user = $login_user
default_internal_user = $internal_user
default_internal_group = $internal_group
first_valid_uid = $uid
last_valid_uid = $uid
first_valid_gid = $gid
last_valid_gid = $gid

ssl = yes
ssl_cert = <$root/tls/server.crt
ssl_key = <$root/tls/server.key
ssl_min_protocol = TLSv1.2
# Plain logins are allowed on the plain port: the pop3:// form and APOP are tested there.
disable_plaintext_auth = no
auth_mechanisms = plain apop xoauth2 oauthbearer

# Bearer tokens are checked by the test's authorization server; no cache, so a revoked token fails at once.
passdb {
  driver = oauth2
  mechanisms = xoauth2 oauthbearer
  args = $root/oauth2.conf.ext
}
passdb {
  driver = passwd-file
  args = scheme=PLAIN $root/passwd
}
userdb {
  driver = static
  args = uid=$uid gid=$gid home=$root/mail/%u
}
mail_location = maildir:~/Maildir
# Throw-away mail: no fsync.
mail_fsync = never

# Tests fail logins on purpose, one after another from 127.0.0.1: keep a short first delay, as servers do,
# but no growing penalty per address, which would reach the client's time-out.
auth_failure_delay = 1 secs
service anvil {
  unix_listener anvil-auth-penalty {
    mode = 0
  }
}

# Login and mail processes are started ahead and reused, as a busy server runs them (Dovecot's high-performance
# mode): the rounds and benchmarks time the client, not Dovecot forking a process per connection.
service pop3-login {
  service_count = 0
  process_min_avail = 2
  inet_listener pop3 {
    address = 127.0.0.1
    port = $pop3
  }
  inet_listener pop3s {
    address = 127.0.0.1
    port = $pop3s
    ssl = yes
  }
}
service pop3 {
  service_count = 0
  process_min_avail = 4
}
EOF
    cat >"$root/oauth2.conf.ext" <<EOF
introspection_mode = post
introspection_url = http://127.0.0.1:$oauth/introspect
username_attribute = username
active_attribute = active
active_value = true
EOF
    if [ "$(id -u)" -ne 0 ]; then
        # Without root there is no chroot and no change of user.
        cat >>"$root/dovecot.conf" <<EOF
service pop3-login {
  chroot =
}
service anvil {
  chroot =
}
EOF
    fi
}

start() {
    local state_dir=$1 filler=$2
    shift 2

    local root
    root=$(mktemp -d /tmp/posterak-dovecot.XXXXXX)
    chmod 0755 "$root"
    mkdir -p "$root/run" "$root/state" "$root/mail"
    make_certificates "$root/tls"

    local users
    users=$("$filler" "$root/mail" "$@")
    local password
    password=$(openssl rand -hex 12)

    local login_user internal_user internal_group uid gid
    if [ "$(id -u)" -eq 0 ]; then
        login_user=dovenull internal_user=dovecot internal_group=dovecot
        uid=$(id -u mail) gid=$(id -g mail)
        chown -R mail:mail "$root/mail"
    else
        login_user=$(id -un) internal_user=$(id -un) internal_group=$(id -gn)
        uid=$(id -u) gid=$(id -g)
    fi
    local user
    : >"$root/passwd"
    for user in $users; do
        printf '%s:{PLAIN}%s\n' "$user" "$password" >>"$root/passwd"
    done
    chmod 0640 "$root/passwd"
    chgrp "$internal_group" "$root/passwd"

    local oauth
    oauth=$(free_port)
    # The daemon must not keep our output open: CTest waits for it to close.
    launch() {
        write_config "$root" "$1" "$2" "$login_user" "$internal_user" "$internal_group" "$uid" "$gid" "$oauth"
        dovecot -c "$root/dovecot.conf" </dev/null >>"$root/dovecot.log" 2>&1
    }
    halt() {
        stop_master "$root"
    }
    if ! start_on_free_ports Dovecot "$root/dovecot.log" launch halt; then
        rm -rf "$root"
        exit 1
    fi
    # shellcheck disable=SC2086
    EXTRA_ENV="POSTERAK_DOVECOT_OAUTH_PORT=$oauth" write_env "$state_dir" dovecot "$root" "$password" crlf $users
}

server_main "$@"
