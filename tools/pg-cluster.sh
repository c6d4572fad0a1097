#!/bin/sh
# A throwaway PostgreSQL cluster for the test suites, reached only through a
# Unix socket in its own folder (no TCP port is opened).
#
#   sh tools/pg-cluster.sh start FOLDER    makes FOLDER and starts a fresh cluster in it
#   sh tools/pg-cluster.sh restart FOLDER  stops the running cluster and starts it again
#   sh tools/pg-cluster.sh stop FOLDER     stops the cluster and removes FOLDER
#
# The suites connect with host=FOLDER user=ordovan dbname=postgres, without a
# password; the user heslo (made by a suite) has to give one. As root the
# cluster belongs to the unprivileged user postgres (the server refuses to run
# as root). Without the server's programs, start says so and writes nothing, and
# the server suites report themselves skipped.
set -e
action=$1
dir=$2
[ -n "$action" ] && [ -n "$dir" ] || { echo "usage: $0 start|restart|stop FOLDER" >&2; exit 2; }

bindir=""
for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V); do bindir=$d; done
if [ -z "$bindir" ] && command -v initdb >/dev/null 2>&1; then
  bindir=$(dirname "$(command -v initdb)")
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

ctl() {
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 "$@"
}

case "$action" in
start)
  if [ -z "$bindir" ]; then
    echo "PostgreSQL's server programs are not installed; the server suites will be skipped." >&2
    exit 0
  fi
  # A cluster left by a run that was killed is stopped and replaced.
  if [ -f "$dir/data/postmaster.pid" ]; then
    ctl stop -m immediate >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
  chmod 700 "$dir"
  as_owner "$bindir/initdb" -D "$dir/data" -U ordovan -A trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; exit 1; }
  # One user that must give a password, for the suites that ask for it.
  printf 'local all heslo scram-sha-256\nlocal all all trust\n' >"$dir/data/pg_hba.conf"
  # Durability is not what the suites test: fsync off makes each store quick.
  ctl -o "-c listen_addresses= -c unix_socket_directories=$dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=40" start >/dev/null
  # The suites find the socket folder here; they run as another user than the
  # cluster's owner, so the folder is opened to them.
  chmod 755 "$dir"
  echo "$dir" >"$dir/ready"
  ;;
restart)
  ctl -m fast restart >/dev/null
  ;;
stop)
  if [ -f "$dir/data/postmaster.pid" ]; then
    ctl -m fast stop >/dev/null || true
  fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start|restart|stop FOLDER" >&2
  exit 2
  ;;
esac
