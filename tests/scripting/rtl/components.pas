// TPersistent and TComponent: names, ownership (freeing follows it in any
// order), moves between owners, and the errors of each.
var
  Root, A, B, C, D, Other: TComponent;
  P, Q: TPersistent;
  i: Integer;

procedure Show(const what: string; X: TComponent);
begin
  if X = nil then Write(what + ': nil') else Write(what + ': ' + X.Name);
end;

procedure Names(X: TComponent);
var i: Integer; s: string;
begin
  s := '';
  for i := 0 to X.ComponentCount - 1 do s := s + '[' + X.Components[i].Name + ']';
  Write(X.Name + ' owns ' + IntToStr(X.ComponentCount) + ':' + s);
end;

procedure TryName(X: TComponent; const NewName: string);
begin
  try
    X.Name := NewName;
    Write('named [' + X.Name + ']');
  except
    on E: EComponentError do Write(E.ClassName + ': ' + E.Message);
  end;
end;

procedure TryInsert(Into, X: TComponent);
begin
  try
    Into.InsertComponent(X);
    Write(X.Name + ' now in ' + X.Owner.Name);
  except
    on E: Exception do Write(E.ClassName + ': ' + E.Message);
  end;
end;

begin
  Root := TComponent.Create(nil);
  Root.Name := 'Root';
  A := TComponent.Create(Root);
  A.Name := 'Alpha';
  B := TComponent.Create(Root);
  B.Name := 'Beta';
  C := TComponent.Create(A);
  C.Name := 'Gamma';
  Names(Root);
  Show('owner of Beta', B.Owner);
  Show('owner of Root', Root.Owner);
  Show('find beta', Root.FindComponent('BETA'));
  Show('find grandchild', Root.FindComponent('Gamma'));
  Show('find empty', Root.FindComponent(''));
  Write(IntToStr(A.ComponentIndex) + ' ' + IntToStr(B.ComponentIndex) + ' ' + IntToStr(Root.ComponentIndex));
  A.Tag := -7;
  Write('tag ' + IntToStr(A.Tag) + ' ' + IntToStr(B.Tag));
// expect: Root owns 2:[Alpha][Beta]
// expect: owner of Beta: Root
// expect: owner of Root: nil
// expect: find beta: Beta
// expect: find grandchild: nil
// expect: find empty: nil
// expect: 0 1 -1
// expect: tag -7 0

  // names: identifiers, unique among the components of one owner
  TryName(B, 'alpha');
  TryName(B, 'BETA');
  TryName(B, 'Beta');
  TryName(B, '1st');
  TryName(B, 'two words');
  TryName(B, 'Dotted.Name');
  TryName(B, '_x9');
  TryName(B, '');
  TryName(B, 'Alpha2');
  Other := TComponent.Create(nil);
  TryName(Other, 'Alpha');
  D := TComponent.Create(Root);
  TryName(D, '');
  Names(Root);
// expect: EComponentError: A component named alpha already exists
// expect: named [BETA]
// expect: named [Beta]
// expect: EComponentError: '1st' is not a valid component name
// expect: EComponentError: 'two words' is not a valid component name
// expect: EComponentError: 'Dotted.Name' is not a valid component name
// expect: named [_x9]
// expect: named []
// expect: named [Alpha2]
// expect: named [Alpha]
// expect: named []
// expect: Root owns 3:[Alpha][Alpha2][]

  // order within the owner
  D.Name := 'Delta';
  D.ComponentIndex := 0;
  Names(Root);
  D.ComponentIndex := 99;
  B.ComponentIndex := -5;
  Names(Root);
// expect: Root owns 3:[Delta][Alpha][Alpha2]
// expect: Root owns 3:[Alpha2][Alpha][Delta]

  // moving between owners, refusing duplicates and loops
  TryInsert(A, D);
  Names(Root);
  Names(A);
  TryInsert(Root, Other);
  TryInsert(Root, A);
  TryInsert(A, A);
  TryInsert(C, Root);
  TryInsert(C, A);
  Names(A);
  Root.RemoveComponent(A);
  Show('owner after remove', A.Owner);
  Root.RemoveComponent(A);
  Root.RemoveComponent(nil);
  Names(Root);
  Root.InsertComponent(A);
  Names(Root);
// expect: Delta now in Alpha
// expect: Root owns 2:[Alpha2][Alpha]
// expect: Alpha owns 2:[Gamma][Delta]
// expect: EComponentError: A component named Alpha already exists
// expect: Alpha now in Root
// expect: Exception: A component cannot own itself or one of its owners
// expect: Exception: A component cannot own itself or one of its owners
// expect: Exception: A component cannot own itself or one of its owners
// expect: Alpha owns 2:[Gamma][Delta]
// expect: owner after remove: nil
// expect: Root owns 1:[Alpha2]
// expect: Root owns 2:[Alpha2][Alpha]

  // index errors
  try Show('x', Root.Components[2]); except on E: Exception do Write(E.ClassName + ': ' + E.Message); end;
  try Show('x', Root.Components[-1]); except on E: EListError do Write(E.Message); end;
// expect: EListError: List index out of bounds (2)
// expect: List index out of bounds (-1)

  // freeing: a freed component leaves its owner; an owner frees what it owns, deeply
  B.Free;
  Names(Root);
  try B.Tag := 1; except on E: Exception do Write(E.ClassName + ': ' + E.Message); end;
  A.Free;
  Names(Root);
  try Write(C.Name); except on E: Exception do Write('grandchild: ' + E.Message); end;
  try Write(D.Name); except on E: Exception do Write('moved child: ' + E.Message); end;
// expect: Root owns 1:[Alpha]
// expect: EAccessViolation: Access to a freed object
// expect: Root owns 0:
// expect: grandchild: Access to a freed object
// expect: moved child: Access to a freed object

  A := TComponent.Create(Root);
  B := TComponent.Create(A);
  Root.DestroyComponents;
  Write(IntToStr(Root.ComponentCount));
  try A.Tag := 1; except on E: Exception do Write('destroyed: ' + E.Message); end;
  try B.Tag := 1; except on E: Exception do Write('destroyed below: ' + E.Message); end;
// expect: 0
// expect: destroyed: Access to a freed object
// expect: destroyed below: Access to a freed object

  // a long chain of owners is freed without deep recursion
  A := TComponent.Create(nil);
  B := A;
  for i := 1 to 20000 do B := TComponent.Create(B);
  A.Free;
  try B.Tag := 1; except on E: Exception do Write('end of chain: ' + E.Message); end;
// expect: end of chain: Access to a freed object

  // TPersistent: Assign, GetNamePath, GetOwner
  P := TPersistent.Create;
  Q := TPersistent.Create;
  try P.Assign(Q); except on E: Exception do Write(E.ClassName + ': ' + E.Message); end;
  try Root.Assign(nil); except on E: EConvertError do Write(E.Message); end;
  try Root.Assign(Other); except on E: EConvertError do Write(E.Message); end;
  try P.Assign(Root); except on E: EConvertError do Write(E.Message); end;
  A := TComponent.Create(Root);
  Write(P.GetNamePath + ' [' + A.GetNamePath + '] ' + Root.GetNamePath);
  if (A.GetOwner = Root) and (Root.GetOwner = nil) and (P.GetOwner = nil) then Write('owners ok');
  P.Free;
// expect: EConvertError: Cannot assign a TPersistent to a TPersistent
// expect: Cannot assign a nil to a TComponent
// expect: Cannot assign a TComponent to a TComponent
// expect: Cannot assign a TComponent to a TPersistent
// expect: TPersistent [] Root
// expect: owners ok

  // left for the unload, an older component owned by a newer one among them
  D := TComponent.Create(nil);
  C := TComponent.Create(nil);
  C.InsertComponent(D);
  B := TComponent.Create(D);
end.
