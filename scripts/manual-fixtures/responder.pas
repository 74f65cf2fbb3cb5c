{ Answers the engine's speed request 0x100 with 0x101 and counts what it sees. }
var
  Received: Integer;
  Timer: Integer;

procedure Tick;
begin
  Write(Format('%d frames received so far', [Received]));
  StartTimer(Timer, 1000);
end;

procedure OnStart;
begin
  Received := 0;
  Timer := CreateTimer(@Tick);
  StartTimer(Timer, 1000);
  Write('Responder started');
end;

procedure OnKey(key: Char);
begin
  if key = 'c' then
    Clear;
end;

procedure OnMessage(msg: TScriptMsg);
var
  answer: TScriptMsg;
begin
  Received := Received + 1;
  if (msg.id = $100) and not msg.ext then
  begin
    answer.id := $101;
    answer.ext := False;
    answer.dlc := 2;
    answer.data[0] := msg.data[0];
    answer.data[1] := $55;
    SendMessage(answer);
  end;
end;

procedure OnStop;
begin
  StopTimer(Timer);
  Write(Format('Responder stopped after %d frames', [Received]));
end;
