# Sourced by the scripts that run scenarios (e2e, soak, timing proof, bench, power cuts):
# RAVKIT_BUILD names a Windows build with -DRAVKIT_BUILD_E2E=ON to bring up to date and use;
# without it, build/windows-test is built and used. Exports RAVKIT_BUILD. Needs $root.
if [ -n "${RAVKIT_BUILD:-}" ]; then
  cmake --build "$RAVKIT_BUILD" -j 2
else
  "$root/scripts/build.sh" test-windows
  RAVKIT_BUILD="$root/build/windows-test"
fi
export RAVKIT_BUILD
