// Class references: a class named or held in a variable gives its name,
// answers InheritsFrom and makes objects of its class.
var
  C: TComponentClass; K: TClass; Owner, Made: TComponent; L: TCollection;

function Kind(Cls: TClass): string;
begin
  if Cls.InheritsFrom(TStream) then Result := Cls.ClassName + ' is a stream'
  else Result := Cls.ClassName + ' is no stream';
end;

begin
  Write(TStringList.ClassName + ' ' + TMemoryStream.ClassName);
  K := TFileStream;
  Write(K.ClassName);
  Write(Kind(TMemoryStream) + ', ' + Kind(TStringList) + ', ' + Kind(K));
  if TStringList.InheritsFrom(TStrings) and not TStrings.InheritsFrom(TStringList) then Write('named classes');
  if K.InheritsFrom(K) then Write('a class inherits from itself');

  C := TComponent;
  Owner := C.Create(nil);
  Owner.Name := 'Owner';
  Made := C.Create(Owner);
  Made.Name := 'Made';
  Write(Made.ClassName + ' ' + Made.Name + ' owned by ' + Made.Owner.Name + ', ' + IntToStr(Owner.ComponentCount));
  Write(C.ClassName);

  L := TCollection.Create(TCollectionItem);
  Write(L.ItemClass.ClassName);
  if L.ItemClass.InheritsFrom(TPersistent) then Write('items are persistent');
  L.Free;
  Owner.Free;
end.
// expect: TStringList TMemoryStream
// expect: TFileStream
// expect: TMemoryStream is a stream, TStringList is no stream, TFileStream is a stream
// expect: named classes
// expect: a class inherits from itself
// expect: TComponent Made owned by Owner, 1
// expect: TComponent
// expect: TCollectionItem
// expect: items are persistent
