// What the workspace's lists need from a browser and jsdom lacks: a size observer and
// window scrolling. Tests of screens that show a list call this in their set-up.
import { vi } from 'vitest';

export function simulerMiseEnPage(): void {
  vi.stubGlobal(
    'ResizeObserver',
    class {
      observe() {}
      unobserve() {}
      disconnect() {}
    },
  );
  vi.spyOn(window, 'scrollTo').mockImplementation(() => undefined);
}
