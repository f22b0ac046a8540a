# shellcheck shell=bash
# Checks that an installed tree names one version everywhere it names one:
# the version project() sets in CMake, which the build fills into every
# document. Sourced by the checks of an installed copy and of the package;
# the caller defines fail().
#
# usage: check_version_marks PREFIX VERSION
check_version_marks() {
    local prefix=$1 version=$2 id=io.github.quorvel.Quorvel page line
    [ -n "$version" ] || { fail "no version to compare with"; return; }
    for page in quorvel quorvel-cli; do
        line=$(zcat "$prefix/share/man/man1/$page.1.gz" | head -n1)
        [[ $line == *"\"Quorvel $version\""* ]] || fail "man $page names another version: $line"
    done
    line=$(zcat "$prefix/share/doc/quorvel/changelog.gz" | head -n1)
    [[ $line == "quorvel ($version) "* ]] || fail "the changelog begins with another version: $line"
    line=$(grep -o '<release [^>]*>' "$prefix/share/metainfo/$id.metainfo.xml" | head -n1)
    [[ $line == "<release version=\"$version\" "* ]] || fail "the AppStream release is another version: $line"
    grep -qF "<title>Quorvel $version – Help</title>" "$prefix/share/quorvel/help.html" ||
        fail "the help page names another version: $(grep -o '<title>.*</title>' "$prefix/share/quorvel/help.html")"
    line=$("$prefix/bin/quorvel-cli" --version) || fail "quorvel-cli --version: exit status"
    [ "$line" = "quorvel-cli $version" ] || fail "quorvel-cli --version: $line"
    # Every document the build fills in, filled in whole.
    for page in "$prefix/share/quorvel/help.html" "$prefix/share/metainfo/$id.metainfo.xml" \
        "$prefix/share/doc/quorvel/copyright" "$prefix/share/doc/quorvel/changelog.gz" \
        "$prefix/share/man/man1/quorvel.1.gz" "$prefix/share/man/man1/quorvel-cli.1.gz"; do
        line=$(zcat -f "$page" | grep -m1 '@[A-Z_][A-Z_]*@' || true)
        [ -z "$line" ] || fail "$page was left unfilled: $line"
    done
}
