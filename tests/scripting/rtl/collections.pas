// TCollection, TOwnedCollection and TCollectionItem: items, IDs, moves within
// and between collections, Assign, name paths, and the errors of each.
var
  C, C2, C3: TCollection;
  Owned: TOwnedCollection;
  X, Y, Z: TCollectionItem;
  Form: TComponent;
  ItemClass: TCollectionItemClass;
  i: Integer;
  S: string;

procedure Show(Coll: TCollection);
var i: Integer; s: string;
begin
  s := '';
  for i := 0 to Coll.Count - 1 do
    s := s + ' ' + Coll[i].DisplayName + '#' + IntToStr(Coll.Items[i].ID) + '@' + IntToStr(Coll[i].Index);
  Write(IntToStr(Coll.Count) + ':' + s);
end;

procedure Check(const what: string; ok: Boolean);
begin
  if ok then Write(what + ': yes') else Write(what + ': no');
end;

begin
  C := TCollection.Create(TCollectionItem);
  ItemClass := TCollectionItem;
  Check('item class', C.ItemClass = ItemClass);
  Check('no owner', (C.Owner = nil) and (C.GetOwner = nil));
  X := C.Add;
  X.DisplayName := 'first';
  C.Add.DisplayName := 'second';
  C.Add;
  Show(C);
  Check('item knows its collection', (X.Collection = C) and (X.GetOwner = C));
  Write(C[2].ClassName + ' ' + C[2].DisplayName + ' ' + C.GetNamePath + ' ' + C[2].GetNamePath);
// expect: item class: yes
// expect: no owner: yes
// expect: 3: first#0@0 second#1@1 TCollectionItem#2@2
// expect: item knows its collection: yes
// expect: TCollectionItem TCollectionItem TCollection TCollection[2]

  // Insert, Delete, Index, FindItemID and their bounds
  C.Insert(0).DisplayName := 'zero';
  C.Insert(C.Count).DisplayName := 'last';
  Show(C);
  try C.Insert(C.Count + 1); except on E: Exception do Write(E.ClassName + ': ' + E.Message); end;
  try C.Insert(-1); except on E: EListError do Write(E.Message); end;
  Show(C);
  Y := C[2];
  C.Delete(2);
  try Write(Y.DisplayName); except on E: Exception do Write('deleted: ' + E.Message); end;
  try C.Delete(4); except on E: EListError do Write(E.Message); end;
  try Write(C[4].DisplayName); except on E: EListError do Write(E.Message); end;
  try C[-1] := X; except on E: EListError do Write(E.Message); end;
  X.Index := 3;
  Show(C);
  C[3].Index := 0;
  try X.Index := 4; except on E: EListError do Write(E.Message); end;
  try X.Index := -1; except on E: EListError do Write(E.Message); end;
  Show(C);
  Check('find id 4', C.FindItemID(4).DisplayName = 'last');
  Check('find id 2', C.FindItemID(2) = nil);
  Check('find id 99', C.FindItemID(99) = nil);
// expect: 5: zero#3@0 first#0@1 second#1@2 TCollectionItem#2@3 last#4@4
// expect: EListError: List index out of bounds (6)
// expect: List index out of bounds (-1)
// expect: 5: zero#3@0 first#0@1 second#1@2 TCollectionItem#2@3 last#4@4
// expect: deleted: Access to a freed object
// expect: List index out of bounds (4)
// expect: List index out of bounds (4)
// expect: List index out of bounds (-1)
// expect: 4: zero#3@0 TCollectionItem#2@1 last#4@2 first#0@3
// expect: List index out of bounds (4)
// expect: List index out of bounds (-1)
// expect: 4: first#0@0 zero#3@1 TCollectionItem#2@2 last#4@3
// expect: find id 4: yes
// expect: find id 2: no
// expect: find id 99: yes

  // Items[i] := X assigns; only items can be assigned to items
  C[2] := C[0];
  Write(C[2].DisplayName + '#' + IntToStr(C[2].ID));
  Form := TComponent.Create(nil);
  try C[0] := nil; except on E: Exception do Write(E.ClassName + ': ' + E.Message); end;
  try C[0].Assign(Form); except on E: EConvertError do Write(E.Message); end;
  try Form.Assign(C[0]); except on E: EConvertError do Write(E.Message); end;
// expect: first#2
// expect: EConvertError: Cannot assign a nil to a TCollectionItem
// expect: Cannot assign a TComponent to a TCollectionItem
// expect: Cannot assign a TCollectionItem to a TComponent

  // items join, leave and move between collections; new IDs in the new one
  C2 := TCollection.Create(TCollectionItem);
  Y := TCollectionItem.Create(C2);
  Z := TCollectionItem.Create(nil);
  Check('free item', (Z.Collection = nil) and (Z.Index = -1) and (Z.GetNamePath = 'TCollectionItem'));
  Z.Index := 3;
  Z.Collection := C2;
  X.Collection := C2;
  Show(C);
  Show(C2);
  X.Collection := C2;
  Z.Collection := nil;
  Show(C2);
  Z.Free;
  Y.Free;
  Show(C2);
// expect: free item: yes
// expect: 3: zero#3@0 first#2@1 last#4@2
// expect: 3: TCollectionItem#0@0 TCollectionItem#1@1 first#2@2
// expect: 2: TCollectionItem#0@0 first#2@1
// expect: 1: first#2@0

  // Assign copies the items as new ones; assigning itself changes nothing
  C2.Assign(C);
  Show(C2);
  try Write(X.DisplayName); except on E: Exception do Write('replaced: ' + E.Message); end;
  C2.Assign(C2);
  Show(C2);
  try C2.Assign(Form); except on E: EConvertError do Write(E.Message); end;
  try C2.Assign(C[0]); except on E: EConvertError do Write(E.Message); end;
  Show(C2);
// expect: 3: zero#3@0 first#4@1 last#5@2
// expect: replaced: Access to a freed object
// expect: 3: zero#3@0 first#4@1 last#5@2
// expect: Cannot assign a TComponent to a TCollection
// expect: Cannot assign a TCollectionItem to a TCollection
// expect: 3: zero#3@0 first#4@1 last#5@2

  // updates, Clear
  C2.BeginUpdate;
  C2.BeginUpdate;
  Write(IntToStr(C2.UpdateCount));
  C2.EndUpdate;
  C2.EndUpdate;
  C2.EndUpdate;
  Write(IntToStr(C2.UpdateCount));
  X := C2[0];
  C2.Clear;
  Show(C2);
  try X.Index := 0; except on E: Exception do Write('cleared: ' + E.Message); end;
  X := C2.Add;
  Write(IntToStr(X.ID));
// expect: 2
// expect: 0
// expect: 0:
// expect: cleared: Access to a freed object
// expect: 6

  // owned collections: owner, name paths through owners
  Form.Name := 'Form1';
  Owned := TOwnedCollection.Create(Form, TCollectionItem);
  Owned.Add;
  Owned.Add;
  Check('owner', (Owned.Owner = Form) and (Owned.GetOwner = Form));
  Write(Owned.GetNamePath + ' ' + Owned[1].GetNamePath + ' ' + Owned.ClassName);
  Form.Name := '';
  Write(Owned.GetNamePath + ' ' + Owned[1].GetNamePath);
  C3 := TOwnedCollection.Create(C[1], TCollectionItem);
  C3.Add;
  Write(C3[0].GetNamePath);
// expect: owner: yes
// expect: Form1.TOwnedCollection Form1.TOwnedCollection[1] TOwnedCollection
// expect: TOwnedCollection TOwnedCollection[1]
// expect: TCollection[1].TOwnedCollection[0]

  // an item cannot join a collection it owns, however deep
  Y := C[1];
  try Y.Collection := C3; except on E: Exception do Write(E.ClassName + ': ' + E.Message); end;
  C2 := TOwnedCollection.Create(C3[0], TCollectionItem);
  try C2.Add.Collection := C; except on E: Exception do Write('not a loop: ' + E.Message); end;
  try Y.Collection := C2; except on E: Exception do Write(E.Message); end;
  try TCollectionItem.Create(C2).Collection := C3; except on E: Exception do Write('not a loop: ' + E.Message); end;
  Write(IntToStr(C.Count) + ' ' + IntToStr(C2.Count) + ' ' + IntToStr(C3.Count) + ' ' + Y.GetNamePath);
// expect: Exception: A collection item cannot join a collection that it owns
// expect: A collection item cannot join a collection that it owns
// expect: 4 0 2 TCollection[1]

  // the owner freed: the collection stays, without owner
  Form.Free;
  Check('owner gone', Owned.Owner = nil);
  Write(Owned[0].GetNamePath);
// expect: owner gone: yes
// expect: TOwnedCollection[0]

  // freeing a collection frees its items; a freed item leaves its collection
  X := C[0];
  Y := C[3];
  Y.Free;
  Show(C);
  C.Free;
  try Write(X.DisplayName); except on E: Exception do Write('with collection: ' + E.Message); end;
  Check('owner of C3 freed', C3.Owner = nil);
// expect: 3: zero#3@0 first#2@1 last#4@2
// expect: with collection: Access to a freed object
// expect: owner of C3 freed: yes

  // item classes outside TCollectionItem
  try TCollection.Create(nil); except on E: Exception do Write(E.ClassName + ': ' + E.Message); end;
// expect: EInvalidCast: Item class of a collection must be TCollectionItem or descend from it

  // a long chain of collections, each owned by an item of the one before
  C := TCollection.Create(TCollectionItem);
  X := C.Add;
  Y := X;
  for i := 1 to 5000 do Y := TOwnedCollection.Create(Y, TCollectionItem).Add;
  S := Y.GetNamePath;
  Write(IntToStr(Length(S)) + ' ' + Copy(S, 1, 35));
  try X.Collection := Y.Collection; except on E: Exception do Write(E.Message); end;
  C.Free;
  Write(IntToStr(Length(Y.GetNamePath)) + ' ' + Copy(Y.GetNamePath, 1, 20));
// expect: 100014 TCollection[0].TOwnedCollection[0].
// expect: A collection item cannot join a collection that it owns
// expect: 99999 TOwnedCollection[0].

  // many items, and collections left for the unload
  C := TCollection.Create(TCollectionItem);
  for i := 1 to 1000 do C.Add;
  X := C[999];
  X.Collection := C3;
  Write(IntToStr(C.Count) + ' ' + IntToStr(C3.Count));
// expect: 999 3
end.
