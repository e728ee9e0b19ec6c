#!/usr/bin/env bash
# A test PKI for the signature tests: a test CA, code-signing certificates of
# two publishers and some that must be refused, made with openssl under
# BUILD_DIR/sign-pki. While the tests run, the CA is trusted through the
# host's CA bundle, where Wine's crypt32 finds its trusted roots; stop takes
# it out again. Without root (or without openssl, osslsigncode or
# update-ca-certificates) start writes STATE/skipped with the reason and the
# tests skip.
#
#   test-pki.sh start BUILD_DIR
#   test-pki.sh stop BUILD_DIR
#   test-pki.sh sign BUILD_DIR SIGNER IN OUT   writes OUT when done, OUT.failed on failure
#
# Signers: a (Example Publisher A), a-renewed (A's names, a new key), b
# (Example Publisher B), a-expired (A's names, validity in the past), a-tls
# (A's names on a certificate for TLS servers only), a-forged (A's names and
# the CA's name as issuer, made by another key).
set -u
export PATH="/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:$PATH"

signers="a a-renewed b a-expired a-tls a-forged"

state_of() { echo "$1/sign-pki"; }
# One CA file per build tree, so two trees do not take each other's CA away.
ca_link_of() { echo "/usr/local/share/ca-certificates/dunvex-test-signing-$(echo -n "$1" | sha1sum | cut -c1-12).crt"; }

make_pki() {  # STATE
  local s="$1"
  local signer complete=yes
  for signer in $signers; do [ -f "$s/pki/$signer.pem" ] || complete=no; done
  [ "$complete" = yes ] && return 0
  rm -rf "$s/pki" && mkdir -p "$s/pki/db" "$s/forger" && cd "$s/pki" || return 1
  cat >openssl.cnf <<CNF
[req]
distinguished_name = dn
[dn]
[ca_ext]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[ca]
default_ca = test_ca
[test_ca]
database = $s/pki/db/index.txt
serial = $s/pki/db/serial
new_certs_dir = $s/pki/db
default_md = sha256
default_days = 30
policy = any
copy_extensions = none
x509_extensions = code_signing
unique_subject = no
[any]
countryName = optional
organizationName = optional
commonName = supplied
[code_signing]
basicConstraints = critical,CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[tls_server]
basicConstraints = critical,CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
CNF
  : >db/index.txt && echo 1000 >db/serial
  local name_a="/C=DE/O=Example Publisher A/CN=Example Publisher A"
  local name_b="/C=DE/O=Example Publisher B/CN=Example Publisher B"
  local ca_name="/CN=Dunvex Test Signing CA"
  openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30 -subj "$ca_name" \
    -config openssl.cnf -extensions ca_ext || return 1
  issue() {  # NAME SUBJECT CA_CERT CA_KEY [ca options]
    local name="$1" subject="$2" cert="$3" key="$4"
    shift 4
    openssl req -newkey rsa:2048 -nodes -keyout "$name.key" -out "$name.csr" -subj "$subject" \
      -config openssl.cnf &&
      openssl ca -batch -config openssl.cnf -cert "$cert" -keyfile "$key" -in "$name.csr" -out "$name.pem" \
        -notext "$@"
  }
  issue a "$name_a" ca.pem ca.key &&
    issue a-renewed "$name_a" ca.pem ca.key &&
    issue b "$name_b" ca.pem ca.key &&
    issue a-expired "$name_a" ca.pem ca.key -startdate 20200101000000Z -enddate 20210101000000Z &&
    issue a-tls "$name_a" ca.pem ca.key -extensions tls_server || return 1
  # A forger's CA that bears the test CA's name, never trusted.
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$s/forger/ca.key" -out "$s/forger/ca.pem" -days 30 \
    -subj "$ca_name" -config openssl.cnf -extensions ca_ext &&
    issue a-forged "$name_a" "$s/forger/ca.pem" "$s/forger/ca.key"
}

case "${1:-}" in
  start)
    s=$(state_of "$2")
    mkdir -p "$s" && rm -f "$s/skipped" "$s/ca-installed"
    missing=""
    for tool in openssl osslsigncode update-ca-certificates; do
      command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool"
    done
    if [ -n "$missing" ]; then
      echo "the signature tests need$missing (scripts/setup.sh installs them)" | tee "$s/skipped"
      exit 0
    fi
    if [ "$(id -u)" != 0 ]; then
      echo "the signature tests need root to trust their test CA for the run" | tee "$s/skipped"
      exit 0
    fi
    if ! (make_pki "$s") >"$s/make.log" 2>&1; then
      echo "the test PKI could not be made; see $s/make.log" | tee "$s/skipped"
      exit 1
    fi
    cp "$s/pki/ca.pem" "$(ca_link_of "$2")" && update-ca-certificates >/dev/null 2>&1 || {
      echo "the test CA could not be installed" | tee "$s/skipped"
      exit 1
    }
    touch "$s/ca-installed"
    ;;
  stop)
    s=$(state_of "$2")
    link=$(ca_link_of "$2")
    if [ -f "$link" ]; then
      rm -f "$link" && update-ca-certificates >/dev/null 2>&1
    fi
    rm -f "$s/ca-installed"
    ;;
  sign)
    s=$(state_of "$2") signer="$3" in="$4" out="$5"
    rm -f "$out" "$out.failed" "$out.partial"
    if osslsigncode sign -certs "$s/pki/$signer.pem" -key "$s/pki/$signer.key" -h sha256 \
      -n "Dunvex test setup" -in "$in" -out "$out.partial" >"$out.log" 2>&1; then
      mv "$out.partial" "$out" && rm -f "$out.log"
    else
      mv "$out.log" "$out.failed"
    fi
    ;;
  *)
    echo "usage: $0 start|stop BUILD_DIR | sign BUILD_DIR SIGNER IN OUT" >&2
    exit 2
    ;;
esac
exit 0
