import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  INTERVALLE_VERIFICATION_MS,
  RAISON_ARRIERE_PLAN,
  RAISON_INACTIVITE,
  surveillerVerrou,
} from './verrou';

const MINUTE = 60_000;

describe('automatic lock', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date('2026-12-01T10:00:00Z'));
  });
  afterEach(() => vi.useRealTimers());

  const surveiller = () => {
    const verrouiller = vi.fn<(raison: string) => void>();
    return { verrouiller, s: surveillerVerrou({ verrouiller }) };
  };

  it('locks after 15 minutes without input, at the next 15-second check', () => {
    const { verrouiller } = surveiller();
    vi.advanceTimersByTime(15 * MINUTE - 1);
    expect(verrouiller).not.toHaveBeenCalled();
    vi.advanceTimersByTime(INTERVALLE_VERIFICATION_MS);
    expect(verrouiller).toHaveBeenCalledExactlyOnceWith(RAISON_INACTIVITE);
    vi.advanceTimersByTime(30 * MINUTE);
    expect(verrouiller).toHaveBeenCalledOnce();
  });

  it('activity restarts the 15 minutes', () => {
    const { verrouiller, s } = surveiller();
    vi.advanceTimersByTime(10 * MINUTE);
    s.activite();
    vi.advanceTimersByTime(14 * MINUTE);
    expect(verrouiller).not.toHaveBeenCalled();
    vi.advanceTimersByTime(MINUTE + INTERVALLE_VERIFICATION_MS);
    expect(verrouiller).toHaveBeenCalledWith(RAISON_INACTIVITE);
  });

  it('hidden for 14 minutes right after activity keeps the session', () => {
    const { verrouiller, s } = surveiller();
    s.activite();
    s.masquee();
    vi.advanceTimersByTime(14 * MINUTE);
    s.visible();
    s.activite();
    vi.advanceTimersByTime(10 * MINUTE);
    expect(verrouiller).not.toHaveBeenCalled();
  });

  it('hidden for 15 minutes locks with the background reason when the check did not run', () => {
    const { verrouiller, s } = surveiller();
    s.masquee();
    // Background pages get their timers throttled: time passes without ticks.
    vi.setSystemTime(Date.now() + 15 * MINUTE);
    s.visible();
    expect(verrouiller).toHaveBeenCalledExactlyOnceWith(RAISON_ARRIERE_PLAN);
  });

  it('the periodic check locks first when it runs while hidden', () => {
    const { verrouiller, s } = surveiller();
    s.masquee();
    vi.advanceTimersByTime(15 * MINUTE + INTERVALLE_VERIFICATION_MS);
    s.visible();
    expect(verrouiller).toHaveBeenCalledExactlyOnceWith(RAISON_INACTIVITE);
  });

  it('a stopped watch never locks', () => {
    const { verrouiller, s } = surveiller();
    s.arreter();
    vi.advanceTimersByTime(60 * MINUTE);
    s.masquee();
    vi.setSystemTime(Date.now() + 20 * MINUTE);
    s.visible();
    expect(verrouiller).not.toHaveBeenCalled();
  });
});
