// Open layers that take the back action before the shell pops its stack.

interface Couche {
  readonly priorite: number;
  readonly numero: number;
  readonly gestionnaire: () => boolean;
}

export class CouchesRetour {
  private couches: Couche[] = [];
  private compteur = 0;

  /** Lower priorities are asked first; among equals, the layer opened last. */
  enregistrer(priorite: number, gestionnaire: () => boolean): () => void {
    const couche: Couche = { priorite, numero: (this.compteur += 1), gestionnaire };
    this.couches.push(couche);
    return () => {
      this.couches = this.couches.filter((c) => c !== couche);
    };
  }

  /** Asks the layers in order; true as soon as one consumed the back action. */
  traiter(): boolean {
    const ordre = [...this.couches].sort((a, b) => a.priorite - b.priorite || b.numero - a.numero);
    return ordre.some((c) => c.gestionnaire());
  }
}
