#!/usr/bin/env python3
"""Mutation of the files that only the Windows build compiles (the native preset's mutation
cannot reach them): each mutant is built with the Windows preset and judged by the Windows tests
that cover its file, under Wine in the test slots.

  scripts/mutate-windows.py run [--workers N] [--sample N] [--seed S] [--only IDS] FILE|FOLDER[:N]...
  scripts/mutate-windows.py list [--sample N] [--seed S] FILE|FOLDER[:N]...
  scripts/mutate-windows.py report [LOG...]

The mutants are mutate.py's (KEYVANE_MUTATE, else ../shared/mutation/mutate.py beside the
checkout), so the ids and the report are the same as the native runs'. The committed tree is cloned into
--workdir once per worker, so the tree this is started from is never written; each worker has a
build tree, a Wine prefix and test slots of its own (--slots each). Every worker first runs the
tests that its mutants need unmutated, and stops when they fail. Results go to --log (JSON lines,
one record per mutant; a run that is started again skips the mutants already there), the build
and test output of each mutant to --logdir. Survivors that no test can tell from the original are
listed with their reasons in tests/mutation/equivalent.txt, which the report reads.
"""
import argparse
import concurrent.futures as cf
import glob
import json
import os
import queue
import random
import re
import runpy
import subprocess
import sys
import types

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EQUIVALENT = os.path.join(REPO, 'tests', 'mutation', 'equivalent.txt')

# The Windows tests that look at what a file does are the tests labelled with its module (its
# first folder; cmake/Testing.cmake's keyvane_test_labels): the quick ones first, those that need
# no window slot; the ones that open windows only for a mutant that the quick ones pass. A mutant
# that they all pass is run again against every Windows test before it counts as a survivor. The
# files that the native preset builds too are mutated there, by the shared tool itself: a folder
# named here leaves them out. Both lists are read from the build trees (windows_tests,
# native_files), so that they say what CMake says.
SOURCE_ENDINGS = ('.cpp', '.h')
# A slow mutant (one that hangs a program until the dialog tests give up) counts as a time-out.
TEST_TIMEOUT = 900


def mutate_path():
    """The shared mutation tool: KEYVANE_MUTATE, else ../shared/mutation/mutate.py beside the checkout."""
    given = os.environ.get('KEYVANE_MUTATE')
    path = given or os.path.join(os.path.dirname(REPO), 'shared', 'mutation', 'mutate.py')
    if not os.path.isfile(path):
        where = f'KEYVANE_MUTATE names {given}' if given else f'KEYVANE_MUTATE is not set and {path} does not exist'
        raise SystemExit(f'no mutation tool: {where}. Set KEYVANE_MUTATE to the path of mutate.py.')
    return path


def load_mutate():
    # Its definitions, as a module's attributes (its own command line does not run).
    return types.SimpleNamespace(**runpy.run_path(mutate_path(), run_name='mutate'))


def configured(preset, extra=''):
    """The preset's build tree, configured (quickly, when it is already)."""
    subprocess.run(f'cmake --preset {preset} {extra} > /dev/null', shell=True, cwd=REPO, check=True)
    return os.path.join(REPO, 'build', preset)


_windows_tests = None


def windows_tests():
    """Each Windows test but the release ones: its name, its labels, and whether it opens windows
    (takes a slot), as ctest lists them."""
    global _windows_tests
    if _windows_tests is None:
        configured('windows')
        listing = subprocess.run(['ctest', '--preset', 'windows', '--show-only=json-v1'], cwd=REPO, check=True,
                                 capture_output=True, text=True).stdout
        _windows_tests = []
        for test in json.loads(listing)['tests']:
            properties = {p['name']: p['value'] for p in test.get('properties', [])}
            if not test['name'].startswith('release_'):
                _windows_tests.append((test['name'], set(properties.get('LABELS', [])), 'RESOURCE_GROUPS' in properties))
    return _windows_tests


def covering_tests(path):
    """The quick and the slower tests of a file, as ctest -R patterns of whole names; the slower
    may be empty."""
    module = path.split('/')[0]
    labelled = [(name, slot) for name, labels, slot in windows_tests() if module in labels]
    if not labelled:
        raise SystemExit(f'{path}: no Windows test carries the label {module} (keyvane_test_labels)')
    quick = [name for name, slot in labelled if not slot] or [name for name, _ in labelled]
    slow = [name for name, _ in labelled if name not in quick]
    return '|'.join(quick), '|'.join(slow)


_native_files = None


def native_files():
    """The product's files that the native preset builds: the sources of its targets (CMake's file
    API) and the headers that its libraries publish (keyvane_publish_headers), relative to the
    checkout."""
    global _native_files
    if _native_files is None:
        tree = os.path.join(REPO, 'build', 'native')
        query = os.path.join(tree, '.cmake', 'api', 'v1', 'query', 'codemodel-v2')
        os.makedirs(os.path.dirname(query), exist_ok=True)
        open(query, 'a').close()
        configured('native')
        reply = os.path.join(tree, '.cmake', 'api', 'v1', 'reply')
        index = json.load(open(max(glob.glob(os.path.join(reply, 'index-*.json')))))
        codemodel = json.load(open(os.path.join(reply, index['reply']['codemodel-v2']['jsonFile'])))
        files = set()
        for target in codemodel['configurations'][0]['targets']:
            for source in json.load(open(os.path.join(reply, target['jsonFile'])))['sources']:
                path = os.path.relpath(os.path.join(REPO, source['path']), REPO)
                if not path.startswith(('tests/', 'bench/', '..', 'build/')):
                    files.add(path)
        for link in glob.glob(os.path.join(tree, 'include', 'public', '*', '**', '*.h'), recursive=True):
            files.add(os.path.relpath(os.path.realpath(link), REPO))
        _native_files = files
    return _native_files


def source_files(arguments):
    files = []
    for argument in arguments:
        full = os.path.join(REPO, argument)
        if os.path.isdir(full):
            for folder, _, names in sorted(os.walk(full)):
                for name in sorted(names):
                    path = os.path.relpath(os.path.join(folder, name), REPO)
                    if name.endswith(SOURCE_ENDINGS) and path not in native_files():
                        files.append(path)
        elif os.path.isfile(full):
            files.append(argument)
        else:
            raise SystemExit(f'{argument}: no such file or folder')
    return files


def selected_mutants(mutate, arguments, sample, seed):
    """The mutants of each FILE|FOLDER argument; FOLDER:N takes a sample of N of its mutants
    (--sample N one of N out of all of them)."""
    mutants = []
    for argument in arguments:
        name, _, count = argument.partition(':')
        mutants += mutants_of(mutate, source_files([name]), int(count or 0), seed)
    if sample and sample < len(mutants):
        chosen = set(m['id'] for m in random.Random(seed).sample(mutants, sample))
        mutants = [m for m in mutants if m['id'] in chosen]
    return mutants


def mutants_of(mutate, files, sample, seed):
    mutants = []
    for path in files:
        tests = covering_tests(path)
        for index, mutant in enumerate(mutate.generate(path, REPO)):
            mutant['id'] = re.sub(r'\W', '_', path) + f'_{index:03d}'
            mutant['ctest_args'] = f'{NOT_RELEASE} --stop-on-failure -R "^({tests[0]})$"'
            if tests[1]:
                mutant['ctest_args'] += f' && ctest --preset windows {NOT_RELEASE} --stop-on-failure -R "^({tests[1]})$"'
            mutant['timeout'] = TEST_TIMEOUT
            mutants.append(mutant)
    if sample and sample < len(mutants):
        chosen = set(m['id'] for m in random.Random(seed).sample(mutants, sample))
        mutants = [m for m in mutants if m['id'] in chosen]
    return mutants


# The release tests check packaging, signing and the vendor code's fingerprint, each with release
# builds of their own (the reproducible build twice over), not what a mutant changes: left out.
NOT_RELEASE = '-E "^release_"'
# The slots' folder as scripts/wine-env.sh names it (its second line when run as a command).
STOP_SLOTS = ('scripts/test-slots.sh stop "$(bash scripts/wine-env.sh build/windows | sed -n 2p)" >/dev/null 2>&1; '
              'scripts/test-display.sh stop build/windows/test-display >/dev/null 2>&1')


def use_windows_tests(mutate):
    """mutate.py's Windows test command, which also ends the slots and the display that a run
    stopped at its first failure leaves behind (its fixtures' clean-up never runs then)."""
    windows = mutate.PRESETS['windows']
    windows['test'] = 'ctest --preset windows {ctest_args}; status=$?; ' + STOP_SLOTS + '; exit $status'
    windows['test_timeout'] = TEST_TIMEOUT


def run(command, cwd, env=None):
    subprocess.run(command, shell=True, cwd=cwd, env=env, check=True)


def build_worker(mutate, worker, slots, env):
    """A clone of the committed tree, built. The workers are built one after another, each with
    the build's full job count: side by side they would take that many jobs each."""
    if not os.path.isdir(worker):
        run(f'git clone -q "{REPO}" "{worker}"', None)
    run('git checkout -q -- . && git clean -qfd -e build', worker)
    run(f'git fetch -q "{REPO}" HEAD && git checkout -q --detach FETCH_HEAD', worker)
    run(f'cmake --preset windows -DKEYVANE_WINE_SLOTS={slots} > /dev/null', worker, env)
    run(mutate.PRESETS['windows']['build'] + ' > /dev/null', worker, env)


def check_worker(mutate, worker, tests, env):
    """The given tests green in the worker before any mutant."""
    command = mutate.PRESETS['windows']['test'].format(ctest_args=f'{NOT_RELEASE} -R "^({tests})$"')
    status, output, _, timed_out = mutate.run_with_group_kill(command, worker, TEST_TIMEOUT, env)
    with open(os.path.join(worker, 'baseline-test.log'), 'w') as log:
        log.write(output)
    if timed_out or status != 0:
        raise SystemExit(f'the unmutated tests fail in {worker}: see {worker}/baseline-test.log')


def only_hangs_failed(test_output):
    """Whether ctest's summary lists failed tests and every one of them as a time-out."""
    failed = re.findall(r'^\s*\d+ - \S+ \((\w[^)]*)\)', test_output, re.M)
    return bool(failed) and all(reason == 'Timeout' for reason in failed)


def command_list(args):
    for m in selected_mutants(load_mutate(), args.files, args.sample, args.seed):
        print(f'{m["id"]}\t{m["file"]}:{m["line"]}\t{m["op"]}\t{m["desc"]}')


def command_run(args):
    mutate = load_mutate()
    use_windows_tests(mutate)
    mutants = selected_mutants(mutate, args.files, args.sample, args.seed)
    if args.only:
        wanted = set(args.only.split(','))
        mutants = [m for m in mutants if m['id'] in wanted]
    done = set()
    if os.path.exists(args.log):
        with open(args.log) as log:
            done = {json.loads(line)['id'] for line in log if line.strip()}
    todo = [m for m in mutants if m['id'] not in done]
    print(f'{len(mutants)} mutants, {len(todo)} to run, {args.workers} worker(s)', flush=True)
    if not todo:
        return
    os.makedirs(args.logdir, exist_ok=True)
    env = dict(os.environ)
    env.pop('DISPLAY', None)  # each worker's tests start a private display and slots of their own
    tests = '|'.join(sorted({name for m in todo for part in covering_tests(m['file']) for name in part.split('|') if name}))
    workers = [os.path.join(os.path.abspath(args.workdir), f'w{k}') for k in range(args.workers)]
    for worker in workers:
        build_worker(mutate, worker, args.slots, env)
    with cf.ThreadPoolExecutor(len(workers)) as pool:
        list(pool.map(lambda w: check_worker(mutate, w, tests, env), workers))
    print('the unmutated tests pass in every worker', flush=True)
    free = queue.Queue()
    for worker in workers:
        free.put(worker)

    def judged(worker, mutant):
        """mutate.py's run of one mutant, again when no test was seen to fail: the run was ended
        from outside (a ctest that is killed prints no summary), which says nothing of the mutant.
        A run whose every failed test ctest ended for hanging is a time-out, not a kill."""
        for _ in range(3):
            record = mutate.run_one(worker, mutant, 'windows', args.logdir, env)
            if record['status'] != 'killed' or not record['killed_by'][0].startswith('(no test name)'):
                break
        if record['status'] == 'killed':
            with open(os.path.join(args.logdir, mutant['id'] + '.log'), errors='replace') as log:
                if only_hangs_failed(log.read()):
                    record['status'] = 'timeout'
                    record['reason'] = 'ctest ended a hanging test'
        return record

    def task(mutant):
        worker = free.get()
        try:
            record = judged(worker, mutant)
            if record['status'] == 'survived':
                # Against every Windows test before it counts. A test outside the file's own that
                # fails once and passes when it runs again failed for its own reasons: it does not
                # kill the mutant.
                skipped = 'release_.*'
                # The rerun takes the same -E: ctest numbers the tests it selects, and --rerun-failed
                # finds the failed ones by those numbers.
                everything = dict(mutant, ctest_args=f'-E "^({skipped})$" || ({STOP_SLOTS}; '
                                                     f'ctest --preset windows -E "^({skipped})$" --rerun-failed)')
                record = judged(worker, everything)
                record['ctest_args'] = mutant['ctest_args'] + ', then all'
            return record
        finally:
            free.put(worker)

    with open(args.log, 'a') as log, cf.ThreadPoolExecutor(len(workers)) as pool:
        for record in pool.map(task, todo):
            log.write(json.dumps(record, ensure_ascii=False) + '\n')
            log.flush()
            print(f'{record["status"]:13s} {record["id"]} {record["file"]}:{record["line"]} {record["desc"]}', flush=True)


def command_report(args):
    mutate = load_mutate()
    report = argparse.Namespace(logs=args.logs, equivalent=EQUIVALENT if os.path.exists(EQUIVALENT) else None)
    mutate.cmd_report(report)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest='command', required=True)
    default_log = os.path.join(REPO, 'build', 'mutation-windows', 'mutants.jsonl')
    for name in ('run', 'list'):
        p = commands.add_parser(name)
        p.add_argument('--sample', type=int, default=0, help='run only this many of the mutants, chosen by --seed')
        p.add_argument('--seed', type=int, default=23)
        p.add_argument('files', nargs='+')
        if name == 'run':
            p.add_argument('--workers', type=int, default=3)
            p.add_argument('--slots', type=int, default=2, help='test slots (display and prefix) per worker')
            p.add_argument('--workdir', default=os.path.join(REPO, 'build', 'mutation-windows', 'workers'))
            p.add_argument('--log', default=default_log)
            p.add_argument('--logdir', default=os.path.join(REPO, 'build', 'mutation-windows', 'logs'))
            p.add_argument('--only', help='comma-separated mutant ids')
    commands.choices['run'].set_defaults(fn=command_run)
    commands.choices['list'].set_defaults(fn=command_list)
    p = commands.add_parser('report')
    p.add_argument('logs', nargs='*', default=[default_log])
    p.set_defaults(fn=command_report)
    args = parser.parse_args()
    args.fn(args)


if __name__ == '__main__':
    main()
