#!/usr/bin/env python3
"""Checks reachcap and spawnrun against an independent computation.

Runs the two programs on a basin and recomputes both result tables here, in
plain Python doubles with the models' order of operations, then compares the
tables byte for byte (date bytes aside).

usage: reference_check.py [options] REACHCAP SPAWNRUN TOPOLOGY GEOMORPHOLOGY HABITAT_PARAMS POP_PARAMS
  --generate BASINGEN ARCS SEED   make TOPOLOGY and GEOMORPHOLOGY with basingen first
  --set NAME=VALUE                override a population parameter (through a
                                  parameter table given first after -p)
  --one-processor                 run spawnrun on one processor only, where the
                                  cycles keep the network whole
"""
import math
import os
import struct
import subprocess
import sys
import tempfile


def read_dbf(path):
    with open(path, 'rb') as f:
        data = f.read()
    count, header_length, record_length = struct.unpack('<iHH', data[4:12])
    fields = []
    for i in range(header_length // 32 - 1):
        d = data[32 + 32 * i:64 + 32 * i]
        name = d[:11].split(b'\0')[0].decode().rstrip(' ')
        fields.append((name, chr(d[11]), d[16], d[17]))
    rows = []
    for r in range(count):
        rec = data[header_length + r * record_length:header_length + (r + 1) * record_length]
        pos, row = 1, {}
        for name, kind, width, _ in fields:
            text = rec[pos:pos + width].decode('latin-1')
            if kind == 'C':
                row.setdefault(name, text.rstrip(' '))
            else:
                try:
                    row.setdefault(name, float(text.strip() or '0'))
                except ValueError:
                    row.setdefault(name, 0.0)
            pos += width
        rows.append(row)
    return fields, rows, data


def parameters(path):
    values = {}
    for row in read_dbf(path)[1]:
        values.setdefault(row['NAME'], row['VALUE'])
    return values


def text_n(x, width, decimals):
    if math.isnan(x) or math.isinf(x):
        return '*' * width
    n = int(math.floor(abs(x) * 10.0 ** decimals + 0.5))
    digits = str(n).rjust(decimals + 1, '0')
    whole = digits[:len(digits) - decimals] if decimals else digits
    if decimals:
        whole = '' if int(whole) == 0 else str(int(whole))
        text = whole + '.' + digits[len(digits) - decimals:]
    else:
        text = whole
    if x < 0:
        text = '-' + text
    return '*' * width if len(text) > width else text.rjust(width)


def table_bytes(fields, rows):
    header_length = 32 + 32 * len(fields) + 1
    record_length = 1 + sum(f[2] for f in fields)
    out = bytearray(struct.pack('<BBBBiHH', 3, 0, 0, 0, len(rows), header_length, record_length))
    out += bytes(20)
    for name, kind, width, decimals in fields:
        d = bytearray(32)
        d[:len(name)] = name.encode()
        d[11] = ord(kind)
        d[16] = width
        d[17] = decimals
        out += d
    out += b'\r'
    for row in rows:
        out += b' ' + ''.join(text_n(v, f[2], f[3]) for v, f in zip(row, fields)).encode()
    if rows:
        out += b'\x1a'
    return bytes(out)


STAGES = ['coho.spawner', 'coho.summer0', 'coho.winter0', 'coho.summer1']
UNITS = ['pool', 'riffle', 'glide', 'cascade']
SLOPES = ['slope%d' % c for c in range(1, 6)]


def habitat(geo_rows, p):
    breaks = [p[s + '.slope_break'] for s in SLOPES]
    weighted = [[0.0] * 5 for _ in STAGES]
    for s, stage in enumerate(STAGES):
        for c, slope in enumerate(SLOPES):
            acc = 0.0
            for unit in UNITS:
                acc += (p['%s.%s.area_frac' % (unit, slope)] *
                        p['%s.%s.%s.usable_frac' % (stage, unit, slope)]) * \
                    p['%s.%s.%s.density' % (stage, unit, slope)]
            weighted[s][c] = acc
    rows = []
    for g in geo_rows:
        caps = [0.0] * 4
        cls = next((c for c in range(5) if breaks[c] > g['SLOPE']), None)
        if cls is not None:
            measures = [('WB_WIDTH', 'WB_DEPTH'), ('SL_WIDTH', 'SL_DEPTH'),
                        ('WB_WIDTH', 'WB_DEPTH'), ('SL_WIDTH', 'SL_DEPTH')]
            for s, (wf, df) in enumerate(measures):
                w, d, stage, slope = g[wf], g[df], STAGES[s], SLOPES[cls]
                if (p['%s.%s.min_width' % (stage, slope)] <= w <= p['%s.%s.max_width' % (stage, slope)] and
                        p['%s.%s.min_depth' % (stage, slope)] <= d <= p['%s.%s.max_depth' % (stage, slope)] and
                        p[stage + '.min_d50'] <= g['D50'] <= p[stage + '.max_d50']):
                    caps[s] = weighted[s][cls] * w
        rows.append([g['ARC_ID'], g['LENGTH'], caps[0], 1.0, caps[1], caps[2], caps[3]])
    return rows


def network(rows):
    """Outlet-first depth-first order and downstream offsets."""
    order = sorted(range(len(rows)), key=lambda i: (rows[i]['TNODE_'], i))
    fnodes = set(r['FNODE_'] for r in rows)
    outlet = [rows[i]['TNODE_'] not in fnodes for i in range(len(rows))]
    by_node = {}
    for i in order:
        by_node.setdefault(rows[i]['TNODE_'], []).append(i)
    placed = [False] * len(rows)
    arcs, offsets = [], []
    for i in order:
        if placed[i] or not outlet[i]:
            continue
        placed[i] = True
        arcs.append(i)
        offsets.append(0)
        stack = [(len(arcs) - 1, rows[i]['FNODE_'])]
        while stack:
            p, node = stack[-1]
            nxt = next((j for j in by_node.get(node, []) if not placed[j]), None)
            if nxt is None:
                stack.pop()
                continue
            placed[nxt] = True
            arcs.append(nxt)
            offsets.append(p - len(arcs) + 1)
            stack.append((len(arcs) - 1, rows[nxt]['FNODE_']))
    for i in order:
        if not placed[i]:
            arcs.append(i)
            offsets.append(0)
    return arcs, offsets


def production(form, u):
    return [u, u if u < 1 else 1.0, u / (1 + u), 1 - math.exp(-u)][form]


def stock_at_rate(form, r):
    if form == 0:
        return 0.0 if (r > 1 or r != r) else math.inf
    if form == 1:
        return 0.0 if r > 1 else (1 / r if r > 0 else math.inf)
    if form == 2:
        return 0.0 if r >= 1 else ((1 - r) / r if r > 0 else math.inf)
    if r > 1:
        return 0.0
    if r <= 0:
        return math.inf
    t = 1 / r
    for _ in range(20):
        e = math.exp(-t)
        if abs((1 - e) / t - r) < 1e-5:
            return t
        t = (1 - e * (1 + t)) / (r - e)
    return t


def life_cycle(topo_rows, hab_rows, p):
    arcs, off = network(topo_rows)
    n = len(arcs)
    length = [topo_rows[a]['LENGTH'] for a in arcs]
    index = {}
    for position, a in enumerate(arcs):
        index.setdefault(topo_rows[a]['ARC_ID'], position)
    cap = [(0.0, 0.0, 0.0, 0.0)] * n
    for h in hab_rows:
        if h['ARC_ID'] in index:
            cap[index[h['ARC_ID']]] = (h['SPAWNER_KL'], h['EGG_GRAV_R'], h['SUMMER0_KL'], h['WINTER0_KL'])

    def densities(counts):
        return [counts[i] / length[i] if length[i] > 0 else 0.0 for i in range(n)]

    def total(d):
        s = 0.0
        for i in range(n):
            s += length[i] * d[i]
        return s

    def rear(stage, field, season):
        form = int(p[season + '_sp_form'] + 0.5)
        s, c = p[season + '_background_survival'], p[season + '_critical_survival']
        k = -(math.log(0.5) / p[season + '_migration_L50'])
        counts = [length[i] * stage[i] for i in range(n)]
        q = stock_at_rate(form, c / s)
        for i in range(n - 1, -1, -1):
            x, K = counts[i], cap[i][field] * length[i]
            t = q * (K / s)
            if x > t:
                m = (x - t) * math.exp(-(length[i] * k))
                if off[i]:
                    counts[i + off[i]] += m
                x = t
            counts[i] = K * production(form, (x * s) / K) if K > 0 else 0.0
        return densities(counts)

    spawners, cycles = 2.0, []
    means, added = [[0.0] * n for _ in range(4)], 0
    for cycle in range(20):
        capacity = [cap[i][0] * length[i] for i in range(n)]
        fish = [0.0] * n
        pool = [0.0, spawners * p['fraction_female']]
        for i in range(n - 1, -1, -1):
            if off[i]:
                capacity[i + off[i]] += capacity[i]
            else:
                pool[0] += capacity[i]
        for i in range(n):
            j = i + off[i]
            src_cap, src_fish = (capacity[j], fish[j]) if off[i] else (pool[0], pool[1])
            share = capacity[i] / src_cap * src_fish if src_cap > 0 else 0.0
            if off[i]:
                capacity[j], fish[j] = src_cap - capacity[i], src_fish - share
            else:
                pool = [src_cap - capacity[i], src_fish - share]
            fish[i] = share
        redd = densities(fish)
        e = p['eggs_per_female'] * p['embryo_background_survival']
        fry = [(cap[i][1] * e * cap[i][0]) * (1 - math.exp(-redd[i] / cap[i][0]))
               if cap[i][0] > 0 else 0.0 for i in range(n)]
        summer = rear(fry, 2, 'summer')
        winter = rear(summer, 3, 'winter')
        smolts = [length[i] * winter[i] * p['smolt_background_survival'] for i in range(n)]
        k = -(math.log(0.5) / p['smolt_migration_L50'])
        produced = 0.0
        for i in range(n - 1, -1, -1):
            m = smolts[i] * math.exp(-(length[i] * k))
            if off[i]:
                smolts[i + off[i]] += m
            else:
                produced += m
        spawners = produced * p['ocean_survival']
        cycles.append([float(cycle), total(redd), total(fry), total(summer), total(winter),
                       produced, spawners])
        if cycle >= 10:
            w = 1 / (added + 1)
            for mean, stage in zip(means, (redd, fry, summer, winter)):
                for i in range(n):
                    mean[i] = mean[i] * (1 - w) + stage[i] * w
            added += 1
    results = [[topo_rows[arcs[i]]['ARC_ID'], length[i]] + [m[i] for m in means] for i in range(n)]
    return results, cycles


HABITAT_FIELDS = [('ARC_ID', 'N', 9, 0), ('LENGTH', 'N', 9, 3)] + \
    [(name, 'N', 13, 5) for name in ('SPAWNER_KL', 'EGG_GRAV_R', 'SUMMER0_KL', 'WINTER0_KL', 'SUMMER1_KL')]
POPULATION_FIELDS = [('ARC_ID', 'N', 9, 0), ('LENGTH', 'N', 9, 3)] + \
    [(name, 'N', 13, 5) for name in ('REDD', 'FRY', 'JUVENILE', 'SMOLT')]
CYCLE_FIELDS = [('CYCLE', 'N', 9, 0)] + \
    [(name, 'N', 16, 2) for name in ('REDD', 'FRY', 'JUVENILE', 'SMOLT', 'PRODUCTION', 'SPAWNER')]


def undated(data):
    return data[:1] + bytes(3) + data[4:]


def write_parameters(path, values):
    rows = [[name.ljust(40), text_n(value, 20, 8)] for name, value in values.items()]
    header = struct.pack('<BBBBiHH', 3, 0, 0, 0, len(rows), 32 + 64 + 1, 61) + bytes(20)
    fields = b''.join(name.encode().ljust(11, b'\0') + kind.encode() + bytes(4) +
                      bytes([width, decimals]) + bytes(14)
                      for name, kind, width, decimals in (('NAME', 'C', 40, 0), ('VALUE', 'N', 20, 8)))
    with open(path, 'wb') as f:
        f.write(header + fields + b'\r' + b''.join(b' ' + (a + b).encode() for a, b in rows) + b'\x1a')


def main():
    args = sys.argv[1:]
    generate, overrides, one_processor = None, {}, False
    while args and args[0].startswith('--'):
        if args[0] == '--generate':
            generate, args = args[1:4], args[4:]
        elif args[0] == '--set':
            name, value = args[1].split('=', 1)
            overrides[name] = float(value)
            args = args[2:]
        elif args[0] == '--one-processor':
            one_processor, args = True, args[1:]
        else:
            sys.exit(__doc__)
    reachcap, spawnrun, topo, geo, hab_params, pop_params = args[:6]
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        if generate:
            topo, geo = os.path.join(tmp, 'topo.dbf'), os.path.join(tmp, 'geo.dbf')
            subprocess.run([generate[0], '-n', generate[1], '-seed', generate[2],
                            '-t', topo, '-g', geo], check=True)
        pop_tables = [pop_params]
        if overrides:
            pop_tables.insert(0, os.path.join(tmp, 'override.dbf'))
            write_parameters(pop_tables[0], overrides)
        hab = os.path.join(tmp, 'hab.dbf')
        pop = os.path.join(tmp, 'pop.dbf')
        cyc = os.path.join(tmp, 'cycles.dbf')
        subprocess.run([reachcap, '-i', geo, '-o', hab, '-p', hab_params], check=True)
        first = min(os.sched_getaffinity(0))
        subprocess.run([spawnrun, '-t', topo, '-i', hab, '-o', pop, '-s', cyc, '-p'] + pop_tables,
                       check=True,
                       preexec_fn=(lambda: os.sched_setaffinity(0, {first})) if one_processor else None)
        hab_rows = habitat(read_dbf(geo)[1], parameters(hab_params))
        # spawnrun reads the habitat table as written: its values are the
        # printed ones.
        population = dict(parameters(pop_params), **overrides)
        results, cycles = life_cycle(read_dbf(topo)[1], read_dbf(hab)[1], population)
        for path, fields, rows in ((hab, HABITAT_FIELDS, hab_rows),
                                   (pop, POPULATION_FIELDS, results),
                                   (cyc, CYCLE_FIELDS, cycles)):
            actual = undated(read_dbf(path)[2])
            expected = table_bytes(fields, rows)
            if actual != expected:
                failures += 1
                at = next((i for i in range(min(len(actual), len(expected)))
                           if actual[i] != expected[i]), min(len(actual), len(expected)))
                print('%s differs from the reference at byte %d: %r vs %r' % (
                    os.path.basename(path), at, actual[at:at + 40], expected[at:at + 40]))
        print('spawners per cycle:', ' '.join('%.1f' % c[6] for c in cycles))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
