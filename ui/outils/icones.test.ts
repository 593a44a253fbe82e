import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { ICONES, adapterSvg } from './icones';

const source = join(__dirname, '..', 'node_modules', 'lucide-static', 'icons');

describe('pictograms', () => {
  it('every name maps to an installed lucide icon', () => {
    const manquants = Object.values(ICONES).filter((n) => !existsSync(join(source, `${n}.svg`)));
    expect(manquants).toEqual([]);
  });

  it('rewrites the stroke width to 1.75 and drops the comment and class', () => {
    const svg = adapterSvg(readFileSync(join(source, 'users.svg'), 'utf8'));
    expect(svg).toContain('stroke-width="1.75"');
    expect(svg).not.toMatch(/stroke-width="2"|<!--|class=/);
    expect(svg.startsWith('<svg')).toBe(true);
  });
});
